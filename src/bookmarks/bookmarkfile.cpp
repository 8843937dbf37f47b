#include "bookmarks/bookmarkfile.h"

#include "platform/paths.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::string_view kLineEnd = "\r\n";

std::vector<std::string> splitLines(std::string_view bytes) {
    std::vector<std::string> lines;
    while (!bytes.empty()) {
        const size_t end = bytes.find('\n');
        std::string_view line = bytes.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.emplace_back(line);
        if (end == std::string_view::npos) break;
        bytes.remove_prefix(end + 1);
    }
    return lines;
}

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(size_t(n));
    }
    return true;
}

} // namespace

std::vector<Bookmark> parseBookmarks(std::string_view bytes) {
    const std::vector<std::string> lines = splitLines(bytes);
    std::vector<Bookmark> marks;
    marks.reserve(lines.size() / 5 + 1);
    for (size_t i = 0; i < lines.size(); i += 5) {
        auto line = [&](size_t k) { return i + k < lines.size() ? lines[i + k] : std::string(); };
        Bookmark m{line(0), line(1), line(2), line(3), line(4)};
        marks.push_back(std::move(m));
    }
    return marks;
}

std::string formatBookmarks(const std::vector<Bookmark>& marks) {
    std::string out;
    for (const Bookmark& m : marks)
        for (const std::string* field : {&m.name, &m.chapter, &m.location, &m.position, &m.book}) {
            out += *field;
            out += kLineEnd;
        }
    return out;
}

std::string oneLine(std::string_view text) {
    std::string line(text);
    for (char& c : line)
        if (c == '\r' || c == '\n') c = ' ';
    return line;
}

BookmarkLoad loadBookmarks(std::string_view path1251, std::vector<Bookmark>& marks) {
    std::string bytes;
    switch (readNativeFileChecked(nativePath(path1251), bytes)) {
    case FileRead::Missing:
        return BookmarkLoad::Missing;
    case FileRead::Failed:
        return BookmarkLoad::Failed;
    case FileRead::Read:
        break;
    }
    marks = parseBookmarks(bytes);
    return BookmarkLoad::Read;
}

bool appendBookmark(std::string_view path1251, const Bookmark& mark) {
    const std::string native = nativePath(path1251);
    if (native.empty()) return false;
    // Appended in one write, never read and replaced: another reader adding a bookmark to the
    // same file at the same moment keeps its own. The lock only covers the look at the last byte.
    const int fd =
        ::open(native.c_str(), O_RDWR | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    // A file the list could not read (a pipe, one past the whole-file bound) is left as it is.
    struct stat st;
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
              uint64_t(st.st_size) <= uint64_t(kMaxWholeFile);
    while (ok && ::flock(fd, LOCK_EX) != 0)
        ok = errno == EINTR;
    std::string bytes;
    if (ok && ::fstat(fd, &st) == 0 && st.st_size > 0) {
        char last = '\n';
        ok = ::pread(fd, &last, 1, st.st_size - 1) == 1;
        // A last line without its end gets one first, so the record starts on a line of its own;
        // a lone CR is the first half of one.
        if (last == '\r')
            bytes = "\n";
        else if (last != '\n')
            bytes = kLineEnd;
    }
    bytes += formatBookmarks({mark});
    ok = ok && writeAll(fd, bytes);
    return ::close(fd) == 0 && ok;
}

bool rewriteBookmarks(std::string_view path1251, const std::vector<Bookmark>& marks) {
    return writeFileAtomic(path1251, formatBookmarks(marks));
}
