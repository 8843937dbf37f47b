#include "platform/filestamp.h"

#include <sys/stat.h>

namespace {

// The coarsest time stamps a file system the reader may meet keeps (FAT: 2 s).
constexpr int64_t kGranularityNs = 2'000'000'000;

int64_t ns(const timespec& t) {
    return int64_t(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

} // namespace

bool FileStamp::operator==(const FileStamp& o) const {
    return device == o.device && inode == o.inode && size == o.size &&
           ns(modified) == ns(o.modified) && ns(changed) == ns(o.changed);
}

bool stampOf(const std::string& nativeUtf8, FileStamp& stamp) {
    struct stat st;
    if (::stat(nativeUtf8.empty() ? "." : nativeUtf8.c_str(), &st) != 0) return false;
    stamp.device = uint64_t(st.st_dev);
    stamp.inode = uint64_t(st.st_ino);
    stamp.size = int64_t(st.st_size);
    stamp.modified = st.st_mtim;
    stamp.changed = st.st_ctim;
    return true;
}

timespec stampClock() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return now;
}

bool settledBefore(const FileStamp& stamp, const timespec& readStart) {
    // Any later change of the contents stamps a modification time past this one.
    return ns(stamp.modified) + kGranularityNs < ns(readStart);
}
