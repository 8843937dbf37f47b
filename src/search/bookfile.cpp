/*
 * Wraps a read-only book file held open by descriptor. BookFile records the file's identity at
 * open: device, inode, size and both timestamps. It reads byte ranges with pread and can later
 * compare that identity either through the path or through the open descriptor. MappedFile builds
 * on a BookFile: it maps the whole file read-only and shared, registers the mapping with
 * guardMapping, and view hands out slices that lie within both the mapped size and a size the
 * caller supplies. Reopening either object first drops the previous descriptor or mapping.
 */
#include "search/bookfile.h"

#include "platform/paths.h"
#include "search/mapguard.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <new>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// timespec has no equality operator of its own; this one lets Identity compare timestamps field by
// field.
bool operator==(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

template <class Identity> Identity identityOf(const struct stat& st) {
    Identity id;
    id.device = uint64_t(st.st_dev);
    id.inode = uint64_t(st.st_ino);
    id.size = uint64_t(st.st_size);
    id.modified = st.st_mtim;
    id.changed = st.st_ctim;
    return id;
}

} // namespace

bool BookFile::Identity::operator==(const Identity& o) const {
    return device == o.device && inode == o.inode && size == o.size && modified == o.modified &&
           changed == o.changed;
}

BookFile::~BookFile() {
    if (m_fd >= 0) ::close(m_fd);
}

bool BookFile::open(std::string_view path1251) {
    // Reopening closes the old descriptor first, so a failed open leaves the object closed with
    // size 0.
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
        m_size = 0;
    }
    m_native = nativePath(path1251);
    const int fd = openRegularFile(m_native); // a pipe in its place is refused, not waited on
    if (fd < 0) return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        return false;
    }
    m_fd = fd;
    m_size = uint64_t(st.st_size);
    m_identity = identityOf<Identity>(st);
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const auto ns = [](const timespec& t) { return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec; };
    // A file changed within the last two seconds is flagged recent, and unchanged() then always
    // reports it as changed. Example: a ctime of 10.5 s and a current time of 11.9 s differ by 1.4
    // s, so the file is recent.
    m_recent = ns(now) - std::max(ns(st.st_mtim), ns(st.st_ctim)) < int64_t(2) * 1000000000;
    return true;
}

// Returns the size as the file is now, or 0 when closed or when fstat fails; m_size keeps the size
// from the time of opening.
uint64_t BookFile::currentSize() const {
    struct stat st {};
    if (m_fd < 0 || ::fstat(m_fd, &st) != 0) return 0;
    return uint64_t(st.st_size);
}

bool BookFile::unchanged() const {
    struct stat st {};
    // This checks by path, so a different file now under the same name counts as a change;
    // sameAsOpened checks the open descriptor instead.
    if (m_fd < 0 || m_recent || ::stat(m_native.c_str(), &st) != 0) return false;
    return identityOf<Identity>(st) == m_identity;
}

bool BookFile::sameAsOpened() const {
    struct stat st {};
    return m_fd >= 0 && ::fstat(m_fd, &st) == 0 && identityOf<Identity>(st) == m_identity;
}

bool BookFile::readAt(uint64_t offset, uint64_t length, std::string& out) const {
    out.clear();
    // Ranges are checked against the size at open. Writing the test as m_size - offset keeps
    // offset + length from overflowing.
    if (m_fd < 0 || offset > m_size || length > m_size - offset) return false;
    // Held in memory whole: a (sparse) file of any size must not exhaust it.
    if (length > kMaxWholeFile) return false;
    try {
        out.resize(length);
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (readAt(offset, length, out.data())) return true;
    out.clear();
    return false;
}

bool BookFile::readAt(uint64_t offset, uint64_t length, char* dest) const {
    if (m_fd < 0 || offset > m_size || length > m_size - offset) return false;
    uint64_t done = 0;
    while (done < length) {
        const ssize_t got = ::pread(m_fd, dest + done, length - done, off_t(offset + done));
        // Interrupted reads are retried. A zero return, meaning end of file, or any other error
        // fails the whole read.
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        done += uint64_t(got);
    }
    return true;
}

MappedFile::~MappedFile() { unmap(); }

void MappedFile::unmap() {
    // The guard is released before the pages are unmapped.
    unguardMapping(m_guard);
    m_guard = -1;
    if (m_data) ::munmap(const_cast<char*>(m_data), size_t(m_file.size()));
    m_data = nullptr;
}

bool MappedFile::open(std::string_view path1251) {
    unmap();
    if (!m_file.open(path1251)) return false;
    if (m_file.size() == 0) return true; // nothing to map, nothing to read
    // A file too large for size_t cannot be mapped in one piece.
    if (m_file.size() > SIZE_MAX) return false;
    void* p = ::mmap(nullptr, size_t(m_file.size()), PROT_READ, MAP_SHARED, m_file.descriptor(), 0);
    if (p == MAP_FAILED) return false;
    m_data = static_cast<const char*>(p);
    // If registering the guard fails, the mapping is undone and the open fails.
    m_guard = guardMapping(m_data, size_t(m_file.size()));
    if (m_guard < 0) {
        unmap();
        return false;
    }
    return true;
}

// Example: with a mapped size of 1000 and sizeNow of 800, offset 700 with length 200 fits the
// mapping but runs past 800, so it fails. Touching mapped pages beyond a file's current end raises
// SIGBUS.
bool MappedFile::view(uint64_t offset, uint64_t length, uint64_t sizeNow,
                      std::string_view& out) const {
    out = {};
    const uint64_t size = m_file.size();
    if (offset > size || length > size - offset) return false;
    // A zero-length request that is in range succeeds with an empty view, even for an empty file,
    // which has no mapping.
    if (length == 0) return true;
    if (!m_data) return false;
    if (offset > sizeNow || length > sizeNow - offset) return false;
    out = std::string_view(m_data + offset, size_t(length));
    return true;
}
