#include "platform/archive.h"

#include "platform/text.h"

#include <lhasa.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The archive file seen through liblhasa's stream callbacks. The library reports the end of the
// archive and a failed header read alike (no next entry), so the stream remembers how the last
// read went: a proper end is a read that starts with the zero byte of the end marker.
struct Source {
    FILE* file = nullptr;
    bool lastStartedWithZero = false;
};

int sourceRead(void* handle, void* buf, size_t len) {
    auto* s = static_cast<Source*>(handle);
    const size_t n = std::fread(buf, 1, len, s->file);
    if (n == 0 && std::ferror(s->file)) return -1;
    s->lastStartedWithZero = n > 0 && static_cast<unsigned char*>(buf)[0] == 0;
    return int(n);
}

int sourceSkip(void* handle, size_t bytes) {
    auto* s = static_cast<Source*>(handle);
    s->lastStartedWithZero = false;
    return std::fseek(s->file, long(bytes), SEEK_CUR) == 0;
}

void sourceClose(void*) {}

const LHAInputStreamType kSourceType = {sourceRead, sourceSkip, sourceClose};

// CRC-16 of the expanded bytes, as LHA headers store it (reflected polynomial 0xA001).
uint16_t crc16(uint16_t crc, const unsigned char* p, size_t n) {
    while (n--) {
        crc ^= *p++;
        for (int i = 0; i < 8; ++i)
            crc = (crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1;
    }
    return crc;
}

bool isSeparator(char c) {
    return c == '/' || c == '\\' || c == '\xFF';
}

uint32_t rawLe(const uint8_t* p, int bytes) {
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = v << 8 | p[i];
    return v;
}

// The entry's name exactly as the header stores it. liblhasa tidies names on its own (it drops
// ".." and leading separators), which would put a hostile entry somewhere else in the book
// instead of refusing the archive. Level 0 and 1 headers hold the name in the base header; level
// 1, 2 and 3 headers may carry a file name (0x01) and a folder name (0x02, parts separated by
// 0xFF) in their extended headers. False when the header cannot be walked.
bool storedName(const LHAFileHeader* h, std::string& out) {
    const uint8_t* raw = h->raw_data;
    const size_t n = h->raw_data_len;
    std::string file, folder;
    size_t ext = 0;
    int sizeBytes = 2;
    if (h->header_level <= 1) {
        if (n < 22 || 22 + size_t(raw[21]) > n) return false;
        file.assign(reinterpret_cast<const char*>(raw) + 22, raw[21]);
        if (h->header_level == 0) {
            out = file;
            return true;
        }
        ext = 22 + raw[21] + 3; // CRC and OS byte, then the size of the first extension
    } else if (h->header_level == 2) {
        ext = 24;
    } else if (h->header_level == 3) {
        ext = 28;
        sizeBytes = 4;
    } else {
        return false;
    }
    if (ext + sizeBytes > n) return false;
    size_t size = rawLe(raw + ext, sizeBytes);
    size_t at = ext + sizeBytes;
    while (size != 0) {
        if (size < size_t(1 + sizeBytes) || at + size > n) return false;
        const uint8_t type = raw[at];
        const std::string data(reinterpret_cast<const char*>(raw) + at + 1, size - 1 - sizeBytes);
        if (type == 0x01) file = data;
        if (type == 0x02) folder = data;
        at += size;
        size = rawLe(raw + at - sizeBytes, sizeBytes);
    }
    if (!folder.empty() && !isSeparator(folder.back())) folder += '/';
    out = folder + file;
    return true;
}

// Splits a stored name into its components; false when it is not a plain relative path inside
// the target: absolute, with a drive, with "..", with control bytes, or with "|", which is how
// LHA stores a symbolic link ("name|target") and which no Windows file name contains.
bool splitStoredName(const std::string& name, std::vector<std::string>& parts) {
    parts.clear();
    if (name.empty() || isSeparator(name[0])) return false;
    size_t pos = 0;
    while (pos <= name.size()) {
        size_t end = pos;
        while (end < name.size() && !isSeparator(name[end]))
            ++end;
        const std::string part = name.substr(pos, end - pos);
        pos = end + 1;
        if (part.empty() || part == ".") continue;
        if (part == "..") return false;
        for (const unsigned char c : part)
            if (c < 0x20 || c == ':' || c == '|') return false;
        parts.push_back(part);
    }
    return true;
}

std::string lowerKey(const std::string& rel) {
    return lowerCp1251(rel);
}

struct Guard {
    std::string path;
    ~Guard() {
        if (path.empty()) return;
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

// Leftovers of an earlier run that was killed between making its temporary folder and renaming.
void removeLeftovers(const fs::path& parent, const std::string& name) {
    std::error_code ec;
    const std::string part = "." + name + ".part-";
    const std::string old = "." + name + ".old-";
    for (fs::directory_iterator it(parent, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string n = it->path().filename().string();
        if (n.rfind(part, 0) == 0 || n.rfind(old, 0) == 0) {
            std::error_code ec2;
            fs::remove_all(it->path(), ec2);
        }
    }
}

class Expander {
  public:
    Expander(const std::string& root, const ArchiveLimits& limits, uint64_t budget)
        : m_root(root), m_limits(limits), m_budget(budget) {}

    ArchiveResult run(LHAReader* reader, const Source& source);

  private:
    // The place of a stored path under the root, folders created; case-insensitive like the
    // file system the archives were made for, so "Base\\a" and "BASE\\b" share one folder.
    bool place(const std::vector<std::string>& parts, bool folder, std::string& native);
    ArchiveError writeFile(LHAReader* reader, const LHAFileHeader* h, const std::string& native);

    std::string m_root;
    ArchiveLimits m_limits;
    uint64_t m_budget;
    std::map<std::string, std::pair<std::string, bool>> m_made; // lower-cased rel -> native, folder
    ArchiveResult m_result;
};

bool Expander::place(const std::vector<std::string>& parts, bool folder, std::string& native) {
    std::string rel;
    native = m_root;
    for (size_t i = 0; i < parts.size(); ++i) {
        const bool last = i + 1 == parts.size();
        const bool wantFolder = !last || folder;
        rel += (rel.empty() ? "" : "/") + parts[i];
        const auto it = m_made.find(lowerKey(rel));
        if (it != m_made.end()) {
            // A file where a folder is wanted or the other way round: the archive contradicts
            // itself. A file stored twice is written again (the later copy wins).
            if (it->second.second != wantFolder) return false;
            native = it->second.first;
            continue;
        }
        native += "/" + cp1251ToUtf8(parts[i]);
        if (wantFolder && ::mkdir(native.c_str(), 0755) != 0) return false;
        m_made.emplace(lowerKey(rel), std::make_pair(native, wantFolder));
    }
    return true;
}

ArchiveError Expander::writeFile(LHAReader* reader, const LHAFileHeader* h,
                                 const std::string& native) {
    const int fd =
        ::open(native.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return ArchiveError::CannotWrite;
    unsigned char buf[65536];
    uint64_t got = 0;
    uint16_t crc = 0;
    ArchiveError err = ArchiveError::None;
    for (;;) {
        const size_t n = lha_reader_read(reader, buf, sizeof buf);
        if (n == 0) break;
        got += n;
        // Never more than the header declared, whatever the compressed stream says.
        if (got > h->length) {
            err = ArchiveError::Damaged;
            break;
        }
        crc = crc16(crc, buf, n);
        size_t done = 0;
        while (done < n) {
            const ssize_t w = ::write(fd, buf + done, n - done);
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) {
                err = ArchiveError::CannotWrite;
                break;
            }
            done += size_t(w);
        }
        if (err != ArchiveError::None) break;
    }
    if (::close(fd) != 0 && err == ArchiveError::None) err = ArchiveError::CannotWrite;
    if (err == ArchiveError::None && (got != h->length || crc != h->crc))
        err = ArchiveError::Damaged;
    m_result.bytes += got;
    return err;
}

ArchiveResult Expander::run(LHAReader* reader, const Source& source) {
    uint64_t declared = 0;
    uint32_t entries = 0;
    std::vector<std::string> parts;
    auto fail = [&](ArchiveError e, const std::string& entry) {
        m_result.error = e;
        m_result.entry = entry;
        return m_result;
    };
    for (;;) {
        const LHAFileHeader* h = lha_reader_next_file(reader);
        if (!h) break;
        if (lha_reader_current_is_fake(reader)) continue;
        std::string name;
        if (!storedName(h, name)) return fail(ArchiveError::Damaged, {});
        if (++entries > m_limits.maxEntries) return fail(ArchiveError::TooLarge, name);
        if (name.size() > m_limits.maxPathBytes) return fail(ArchiveError::Unsafe, name);
        if (h->symlink_target) return fail(ArchiveError::Unsafe, name);
        const bool folder = std::strcmp(h->compress_method, LHA_COMPRESS_TYPE_DIR) == 0;
        if (!splitStoredName(name, parts)) return fail(ArchiveError::Unsafe, name);
        if (parts.empty()) {
            if (folder) continue; // the archive's own root
            return fail(ArchiveError::Unsafe, name);
        }
        if (!folder) {
            declared += h->length;
            if (h->length > m_budget || declared > m_budget)
                return fail(ArchiveError::TooLarge, name);
        }
        std::string native;
        if (!place(parts, folder, native)) return fail(ArchiveError::CannotWrite, name);
        if (folder) continue;
        const ArchiveError e = writeFile(reader, h, native);
        if (e != ArchiveError::None) return fail(e, name);
        ++m_result.files;
    }
    // No next entry: either the end marker (a zero byte) or a header that could not be read.
    if (!source.lastStartedWithZero) return fail(ArchiveError::Damaged, {});
    if (entries == 0) return fail(ArchiveError::Damaged, {});
    return m_result;
}

uint64_t freeBytes(const std::string& folder) {
    struct statvfs st;
    if (::statvfs(folder.c_str(), &st) != 0) return UINT64_MAX;
    return uint64_t(st.f_bavail) * st.f_frsize;
}

// Moves the kept entries of the old target into the new folder; returns what was moved, so a
// failed swap can put them back.
std::vector<std::pair<fs::path, fs::path>> carryOver(const fs::path& oldDir, const fs::path& newDir,
                                                     const std::vector<std::string>& keep) {
    std::vector<std::pair<fs::path, fs::path>> moved;
    std::error_code ec;
    for (const std::string& name : keep) {
        const fs::path from = oldDir / name, to = newDir / name;
        if (!fs::exists(fs::symlink_status(from, ec)) || fs::exists(fs::symlink_status(to, ec)))
            continue;
        if (::rename(from.c_str(), to.c_str()) == 0) moved.emplace_back(from, to);
    }
    return moved;
}

} // namespace

ArchiveResult expandArchive(const std::string& archiveNative, const std::string& targetNative,
                            const std::vector<std::string>& keep, const ArchiveLimits& limits) {
    ArchiveResult result;
    std::error_code ec;
    fs::path target = fs::path(targetNative).lexically_normal();
    if (!target.has_filename()) target = target.parent_path();
    const fs::path parent = target.parent_path().empty() ? fs::path(".") : target.parent_path();
    const std::string name = target.filename().string();

    Source source;
    source.file = std::fopen(archiveNative.c_str(), "rb");
    if (!source.file) {
        result.error = ArchiveError::CannotOpen;
        return result;
    }
    struct Closer {
        FILE* f;
        ~Closer() { std::fclose(f); }
    } closer{source.file};

    fs::create_directories(parent, ec);
    removeLeftovers(parent, name);
    std::string temp = (parent / ("." + name + ".part-XXXXXX")).string();
    if (!::mkdtemp(temp.data())) {
        result.error = ArchiveError::CannotWrite;
        return result;
    }
    Guard guard{temp};
    ::chmod(temp.c_str(), 0755); // made private by mkdtemp; it becomes the book's folder

    LHAInputStream* stream = lha_input_stream_new(&kSourceType, &source);
    LHAReader* reader = stream ? lha_reader_new(stream) : nullptr;
    if (!reader) {
        if (stream) lha_input_stream_free(stream);
        result.error = ArchiveError::Damaged;
        return result;
    }
    // Folders come back only once, as they are met; their metadata is not restored anyway.
    lha_reader_set_dir_policy(reader, LHA_READER_DIR_PLAIN);
    const uint64_t budget = std::min(limits.maxTotalBytes, freeBytes(parent.string()));
    result = Expander(temp, limits, budget).run(reader, source);
    lha_reader_free(reader);
    lha_input_stream_free(stream);
    if (!result) return result;

    // Into place: a missing target is a plain rename; an existing one is exchanged with the new
    // folder in one step, so the target path always names a whole book.
    if (::rename(temp.c_str(), target.c_str()) == 0) {
        guard.path.clear();
        return result;
    }
    if (errno != EEXIST && errno != ENOTEMPTY) {
        result.error = ArchiveError::CannotWrite;
        return result;
    }
    const auto moved = carryOver(target, temp, keep);
    if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) == 0)
        return result; // the guard removes the old folder, now at the temporary name
    // A file system without the exchange: the old folder steps aside first.
    std::string old = (parent / ("." + name + ".old-XXXXXX")).string();
    bool swapped = false;
    if (::mkdtemp(old.data()) && ::rmdir(old.c_str()) == 0 &&
        ::rename(target.c_str(), old.c_str()) == 0) {
        swapped = ::rename(temp.c_str(), target.c_str()) == 0;
        if (!swapped) ::rename(old.c_str(), target.c_str());
    }
    if (swapped) {
        fs::remove_all(old, ec);
        return result;
    }
    for (const auto& [from, to] : moved)
        ::rename(to.c_str(), from.c_str());
    result.error = ArchiveError::CannotWrite;
    return result;
}
