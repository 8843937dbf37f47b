/*
 * Turns the reader's Windows-1251 paths into native UTF-8 paths and does all file work on them:
 * existence and permission checks, bounded whole-file reads, confinement checks and atomic writes.
 * Each public function that takes a reader path first calls nativePath, and treats an empty native
 * result as failure. Reads go through openRegularFile, so a pipe or device in a file's place is
 * refused without waiting. Writes go to a hidden temporary file beside the target, which is then
 * renamed over it. removeAtomicWriteLeftovers finds those temporaries by the same ".<name>.tmp-"
 * prefix.
 */
#include "platform/paths.h"

#include "platform/folderlisting.h"
#include "platform/text.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <new>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

bool isSeparator(char c) {
    return c == '\\' || c == '/';
}

bool isAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// stat follows symbolic links, so a link counts only when its target exists.
bool exists(const std::string& native) {
    struct stat st;
    return !native.empty() && ::stat(native.c_str(), &st) == 0;
}

std::string envOr(const char* name, const std::string& fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::string(v) : fallback;
}

std::string homeFolder() {
    return envOr("HOME", ".");
}

// "/a/b" gives "/a", "/a" gives "/", and a bare "a" gives ".", so the result can always be opened
// as a folder.
std::string parentFolder(const std::string& native) {
    const size_t slash = native.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return native.substr(0, slash);
}

// A short write is continued from where it stopped, and EINTR is retried; any other error gives
// false with part of the bytes written.
bool writeAll(int fd, std::string_view bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += size_t(n);
    }
    return true;
}

} // namespace

std::string driveRoot() {
    const char* v = std::getenv("EBOOK_DRIVE_ROOT");
    if (v && *v) return v;
    return envOr("XDG_DATA_HOME", homeFolder() + "/.local/share") + "/talmaran/drive";
}

std::string nativePath(std::string_view path1251) {
    // The reader's paths are C strings: a NUL ends one (and must not reach the system halfway).
    path1251 = path1251.substr(0, path1251.find('\0'));
    if (path1251.empty()) return {};
    std::string_view rest = path1251;
    std::string out;
    bool absolute = false;
    // "C:\\x" becomes "<root>/c" with "\\x" left to walk; only an ASCII letter followed by a colon
    // counts as a drive.
    if (rest.size() >= 2 && isAsciiLetter(rest[0]) && rest[1] == ':') {
        out = driveRoot() + "/" + char(lowerCp1251(static_cast<unsigned char>(rest[0])));
        rest.remove_prefix(2);
        absolute = true;
    } else if (isSeparator(rest[0])) {
        absolute = true;
    }
    // Taken before the walk drops separators, so "a\\" still ends in "/" below.
    const bool trailingSeparator = isSeparator(path1251.back());

    // Once a component is missing nothing below it can exist: the rest is kept as written.
    bool searching = true;
    bool first = true;
    size_t pos = 0;
    while (pos < rest.size()) {
        while (pos < rest.size() && isSeparator(rest[pos]))
            ++pos;
        size_t end = pos;
        while (end < rest.size() && !isSeparator(rest[end]))
            ++end;
        if (end == pos) break;
        const std::string_view component = rest.substr(pos, end - pos);
        pos = end;
        if (component == ".") continue;

        // The first component of a relative path gets no prefix, so exists() checks it against the
        // working folder. For "\\a", out is still empty, so the folder searched is "/".
        const std::string prefix = (first && !absolute) ? std::string() : out + "/";
        const std::string folder = (first && !absolute) ? std::string() : (out.empty() ? "/" : out);
        first = false;
        std::string candidate = prefix + cp1251ToUtf8(component);
        // "IMAGE\\PIC.GIF": "IMAGE" is missing, findIgnoringCase returns "image", and "PIC.GIF" is
        // then checked under "image/". ".." is never searched for.
        if (searching && component != ".." && !exists(candidate)) {
            const std::string onDisk = findIgnoringCase(folder, component);
            if (onDisk.empty())
                searching = false;
            else
                candidate = prefix + onDisk;
        }
        out = std::move(candidate);
    }
    // "\\" yields no component, so it gives "/"; "." yields only a skipped one, so it gives ".".
    if (out.empty()) return absolute ? "/" : ".";
    if (trailingSeparator && out.back() != '/') out += '/';
    return out;
}

bool isReadable(std::string_view path1251) {
    const std::string native = nativePath(path1251);
    if (native.empty()) return false;
    const int fd = openRegularFile(native);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

// Anything that is not a folder counts, so a pipe or device path is true here but fails
// isReadable.
bool fileExists(std::string_view path1251) {
    const std::string native = nativePath(path1251);
    struct stat st;
    return !native.empty() && ::stat(native.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool mayReplaceFile(std::string_view path1251) {
    const std::string native = nativePath(path1251);
    if (native.empty()) return false;
    struct stat st;
    // A missing file may be created; any other lstat error refuses.
    if (::lstat(native.c_str(), &st) != 0) return errno == ENOENT;
    if (S_ISLNK(st.st_mode)) return true;
    // Any write bit in the mode (0222) is required, as well as access(), so root is still held to
    // the read-only mark.
    return S_ISREG(st.st_mode) && (st.st_mode & 0222) != 0 && ::access(native.c_str(), W_OK) == 0;
}

bool folderExists(std::string_view path1251) {
    const std::string native = nativePath(path1251);
    struct stat st;
    return !native.empty() && ::stat(native.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string readerPath(std::string_view nativeUtf8, bool asFolder) {
    std::string out = utf8ToCp1251(nativeUtf8);
    // "c:/x" with asFolder gives "c:/x\\"; an empty path gives "\\".
    if (asFolder && (out.empty() || !isSeparator(out.back()))) out += '\\';
    return out;
}

int openRegularFile(const std::string& nativeUtf8) {
    // Non-blocking, so that opening a named pipe returns at once; a regular file reads the same.
    const int fd = ::open(nativeUtf8.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return -1;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        errno = EINVAL;
        return -1;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

FileRead readNativeFileChecked(const std::string& nativeUtf8, std::string& bytes) {
    bytes.clear();
    const int fd = openRegularFile(nativeUtf8);
    // errno comes from open; a non-regular file sets EINVAL and so counts as Failed, not Missing.
    if (fd < 0) return errno == ENOENT || errno == ENOTDIR ? FileRead::Missing : FileRead::Failed;
    struct stat st;
    // The size is checked before reserve, so a huge file is refused without allocating.
    if (::fstat(fd, &st) != 0 || uint64_t(st.st_size) > kMaxWholeFile) {
        ::close(fd);
        return FileRead::Failed;
    }
    bool ok = true;
    try {
        bytes.reserve(size_t(st.st_size));
        char buf[65536];
        for (;;) {
            const ssize_t n = ::read(fd, buf, sizeof buf);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                ok = n == 0;
                break;
            }
            // A file that grows while it is read is still held to the limit.
            if (bytes.size() + size_t(n) > kMaxWholeFile) {
                ok = false;
                break;
            }
            bytes.append(buf, size_t(n));
        }
    } catch (const std::bad_alloc&) {
        ok = false;
    }
    ::close(fd);
    if (ok) return FileRead::Read;
    // On any failure the caller gets an empty string with its memory released, never a partial
    // file.
    bytes.clear();
    bytes.shrink_to_fit();
    return FileRead::Failed;
}

bool readNativeFile(const std::string& nativeUtf8, std::string& bytes) {
    return readNativeFileChecked(nativeUtf8, bytes) == FileRead::Read;
}

bool readFile(std::string_view path1251, std::string& bytes) {
    const std::string native = nativePath(path1251);
    if (native.empty()) {
        bytes.clear();
        return false;
    }
    return readNativeFile(native, bytes);
}

namespace {

// Absolute and without "." and ".." components, no trailing slash (lexically: links untouched).
std::string normalAbsolute(const std::string& native) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path p = fs::absolute(fs::path(native), ec);
    if (ec) return {};
    // Trailing slashes go, but root stays: "/a/b/" gives "/a/b".
    std::string s = p.lexically_normal().string();
    while (s.size() > 1 && s.back() == '/')
        s.pop_back();
    return s;
}

// Strict descendant: the folder itself is not under itself, and "/ab" is not under "/a" because
// the next character must be '/'.
bool under(const std::string& path, const std::string& folder) {
    if (folder == "/") return !path.empty() && path[0] == '/';
    return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
           path[folder.size()] == '/';
}

std::string realOf(const std::string& native) {
    char* r = ::realpath(native.c_str(), nullptr);
    if (!r) return {};
    std::string s(r);
    std::free(r);
    return s;
}

} // namespace

std::string confinedPath(std::string_view folder1251, std::string_view path1251) {
    if (folder1251.empty()) return {};
    // Both are normalised lexically first, so folder "/book" with path "/book/../etc" compares as
    // "/etc" and is refused.
    const std::string folder = normalAbsolute(nativePath(folder1251));
    const std::string target = normalAbsolute(nativePath(path1251));
    if (folder.empty() || target.empty() || !under(target, folder)) return {};
    // What the system opens: the nearest part of the path that exists, with its links resolved,
    // must still lie in the folder (as resolved itself).
    const std::string realFolder = realOf(folder);
    // realpath fails when the folder does not exist.
    if (realFolder.empty()) return std::string(path1251); // no folder: nothing in it to reach
    // Climbs from the target to its nearest existing ancestor. Only existing parts can be links,
    // so resolving that one and checking it against the resolved folder is enough.
    for (std::string probe = target; under(probe, folder); probe = parentFolder(probe)) {
        const std::string real = realOf(probe);
        if (real.empty()) continue;
        if (!under(real, realFolder)) return {};
        break;
    }
    return std::string(path1251);
}

bool writeNativeFileAtomic(const std::string& nativeUtf8, std::string_view bytes,
                           Durability durability) {
    const bool durable = durability == Durability::Durable;
    // A name ending in '/' names a folder, and mkstemp would have no file name to build on.
    if (nativeUtf8.empty() || nativeUtf8.back() == '/') return false;
    // A symbolic link in the file's place is replaced by the file: following it would let
    // whoever made the link choose what gets overwritten.
    const std::string& target = nativeUtf8;
    struct stat old;
    // lstat, so a link is seen as a link and its target's mode is never copied.
    const bool hadOld = ::lstat(target.c_str(), &old) == 0;
    if (hadOld && S_ISDIR(old.st_mode)) return false;
    const bool keepMode = hadOld && S_ISREG(old.st_mode);

    const std::string folder = parentFolder(target);
    // Without a slash, npos + 1 is 0, so the whole string is the name and the folder is ".".
    const std::string name = target.substr(target.rfind('/') + 1);
    // The name is hidden and shares the prefix removeAtomicWriteLeftovers looks for.
    std::string temp = folder + "/." + name + ".tmp-XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) return false;
    // A new file gets the usual permissions, a replaced one keeps its own.
    ::fchmod(fd, keepMode ? (old.st_mode & 07777) : 0644);
    const bool ok = writeAll(fd, bytes) && (!durable || ::fsync(fd) == 0);
    // close is checked too, since a write error may surface only there. rename replaces the entry
    // itself, so a link at the target is replaced, not followed.
    if (::close(fd) != 0 || !ok || ::rename(temp.c_str(), target.c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    if (!durable) return true;
    // Make the rename itself durable.
    const int dfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

void removeAtomicWriteLeftovers(const std::string& nativeUtf8) {
    const size_t slash = nativeUtf8.rfind('/');
    if (slash == std::string::npos) return;
    // Mirrors parentFolder, except that a name without a slash is skipped.
    const std::string folder = slash == 0 ? "/" : nativeUtf8.substr(0, slash);
    const std::string prefix = "." + nativeUtf8.substr(slash + 1) + ".tmp-";
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end;
         it.increment(ec)) {
        if (it->path().filename().string().rfind(prefix, 0) != 0) continue;
        // Only regular files are removed; a link or folder matching the prefix is left alone.
        if (it->is_regular_file(ec) && !it->is_symlink(ec)) ::unlink(it->path().c_str());
    }
}

bool writeFileAtomic(std::string_view path1251, std::string_view bytes, Durability durability) {
    // An empty native path is refused by writeNativeFileAtomic.
    return writeNativeFileAtomic(nativePath(path1251), bytes, durability);
}
