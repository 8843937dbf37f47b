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
#include <utility>

namespace fs = std::filesystem;

namespace {

// The archive file seen through liblhasa's stream callbacks, counting the bytes the library
// consumed: a header read consumes exactly the header, so the count tells where each header
// began.
struct Source {
    FILE* file = nullptr;
    uint64_t pos = 0;
};

int sourceRead(void* handle, void* buf, size_t len) {
    auto* s = static_cast<Source*>(handle);
    const size_t n = std::fread(buf, 1, len, s->file);
    if (n == 0 && std::ferror(s->file)) return -1;
    s->pos += n;
    return int(n);
}

int sourceSkip(void* handle, size_t bytes) {
    auto* s = static_cast<Source*>(handle);
    if (std::fseek(s->file, long(bytes), SEEK_CUR) != 0) return 0;
    s->pos += bytes;
    return 1;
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
    bool fileNamed = false, folderNamed = false;
    while (size != 0) {
        if (size < size_t(1 + sizeBytes) || at + size > n) return false;
        const uint8_t type = raw[at];
        const std::string data(reinterpret_cast<const char*>(raw) + at + 1, size - 1 - sizeBytes);
        // A name given twice: one of them is some other field whose type byte was damaged.
        if ((type == 0x01 && std::exchange(fileNamed, true)) ||
            (type == 0x02 && std::exchange(folderNamed, true)))
            return false;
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

// ".<name>.part-*" and ".<name>.old-*"; with an empty name, those of any name.
bool isLeftover(const std::string& entry, const std::string& name) {
    if (entry.size() < 2 || entry[0] != '.') return false;
    for (const char* kind : {".part-", ".old-"}) {
        const size_t at = entry.find(kind, 1);
        if (at == std::string::npos) continue;
        if (name.empty() || (at - 1 == name.size() && entry.compare(1, at - 1, name) == 0))
            return true;
    }
    return false;
}

// Leftovers of an earlier run that was killed between making its temporary folder and renaming;
// an empty name: those of every target in parent.
void removeLeftovers(const fs::path& parent, const std::string& name) {
    std::error_code ec;
    for (fs::directory_iterator it(parent, ec), end; !ec && it != end; it.increment(ec)) {
        if (!isLeftover(it->path().filename().string(), name)) continue;
        if (!it->is_directory(ec) || it->is_symlink(ec)) continue;
        std::error_code ec2;
        fs::remove_all(it->path(), ec2);
    }
}

bool diskFull(int err) {
    return err == ENOSPC || err == EDQUOT;
}

class Expander {
  public:
    Expander(const std::string& root, const ArchiveLimits& limits, uint64_t freeBytes,
             uint64_t blockBytes)
        : m_root(root), m_limits(limits), m_free(freeBytes), m_block(blockBytes) {}

    ArchiveResult run(LHAReader* reader, Source& source, uint64_t archiveBytes);

  private:
    enum class Placed { Ok, Contradiction, Failed };
    // The place of a stored path under the root, folders created; case-insensitive like the
    // file system the archives were made for, so "Base\\a" and "BASE\\b" share one folder.
    Placed place(const std::vector<std::string>& parts, bool folder, std::string& native);
    ArchiveError writeFile(LHAReader* reader, const LHAFileHeader* h, const std::string& native);
    uint64_t onDisk(uint64_t bytes) const { return (bytes + m_block - 1) / m_block * m_block; }

    std::string m_root;
    ArchiveLimits m_limits;
    uint64_t m_free, m_block;
    std::map<std::string, std::pair<std::string, bool>> m_made; // lower-cased rel -> native, folder
    ArchiveResult m_result;
};

Expander::Placed Expander::place(const std::vector<std::string>& parts, bool folder,
                                 std::string& native) {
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
            if (it->second.second != wantFolder) return Placed::Contradiction;
            native = it->second.first;
            continue;
        }
        native += "/" + cp1251ToUtf8(parts[i]);
        if (wantFolder && ::mkdir(native.c_str(), 0755) != 0) return Placed::Failed;
        m_made.emplace(lowerKey(rel), std::make_pair(native, wantFolder));
    }
    return Placed::Ok;
}

ArchiveError Expander::writeFile(LHAReader* reader, const LHAFileHeader* h,
                                 const std::string& native) {
    const int fd =
        ::open(native.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return diskFull(errno) ? ArchiveError::NoSpace : ArchiveError::CannotWrite;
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
                err = w < 0 && diskFull(errno) ? ArchiveError::NoSpace : ArchiveError::CannotWrite;
                break;
            }
            done += size_t(w);
        }
        if (err != ArchiveError::None) break;
    }
    if (::close(fd) != 0 && err == ArchiveError::None)
        err = diskFull(errno) ? ArchiveError::NoSpace : ArchiveError::CannotWrite;
    if (err == ArchiveError::None && (got != h->length || crc != h->crc))
        err = ArchiveError::Damaged;
    m_result.bytes += got;
    return err;
}

bool knownMethod(const LHAFileHeader* h) {
    char method[sizeof h->compress_method];
    std::memcpy(method, h->compress_method, sizeof method);
    method[sizeof method - 1] = '\0';
    return std::strcmp(method, LHA_COMPRESS_TYPE_DIR) == 0 || lha_decoder_for_name(method);
}

ArchiveResult Expander::run(LHAReader* reader, Source& source, uint64_t archiveBytes) {
    uint64_t declared = 0, needed = 0;
    uint64_t next = 0; // where the next header (or the end marker) must start
    uint32_t entries = 0;
    int headerCrc = -1; // whether the archive's headers of level 1 and up carry a header CRC
    // Once the disk is known to be too small nothing more is written, but the walk goes on to
    // learn what the whole book needs (and whether the archive is sound at all).
    bool noSpace = false;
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
        // Each header where the previous entry's data ended: a header that reads well at any
        // other place was found by chance, not written there.
        if (source.pos < h->raw_data_len || source.pos - h->raw_data_len != next)
            return fail(ArchiveError::Damaged, {});
        next = source.pos + h->compressed_length;
        std::string name;
        if (!storedName(h, name)) return fail(ArchiveError::Damaged, {});
        // The header CRC covers every byte of a header but its own type byte; a header that
        // lost it where the others have one had that byte damaged, and what the CRC held is
        // now read as some other field (a name).
        if (h->header_level >= 1) {
            const int crc = LHA_FILE_HAVE_EXTRA(h, LHA_FILE_COMMON_CRC) ? 1 : 0;
            if (headerCrc < 0) headerCrc = crc;
            if (crc != headerCrc) return fail(ArchiveError::Damaged, name);
        }
        if (!knownMethod(h)) return fail(ArchiveError::Damaged, name);
        if (++entries > m_limits.maxEntries) return fail(ArchiveError::TooLarge, name);
        if (name.size() > m_limits.maxPathBytes) return fail(ArchiveError::Unsafe, name);
        if (h->symlink_target) return fail(ArchiveError::Unsafe, name);
        const bool folder = std::strcmp(h->compress_method, LHA_COMPRESS_TYPE_DIR) == 0;
        if (!splitStoredName(name, parts)) return fail(ArchiveError::Unsafe, name);
        if (parts.empty()) {
            if (folder) continue; // the archive's own root
            return fail(ArchiveError::Unsafe, name);
        }
        needed += onDisk(folder ? 1 : h->length);
        if (!folder) {
            declared += h->length;
            if (h->length > m_limits.maxTotalBytes || declared > m_limits.maxTotalBytes)
                return fail(ArchiveError::TooLarge, name);
        }
        if (needed > m_free) noSpace = true;
        if (noSpace) continue;
        std::string native;
        switch (place(parts, folder, native)) {
        case Placed::Ok:
            break;
        case Placed::Contradiction:
            return fail(ArchiveError::Damaged, name);
        case Placed::Failed:
            if (!diskFull(errno)) return fail(ArchiveError::CannotWrite, name);
            noSpace = true;
            continue;
        }
        if (folder) continue;
        const ArchiveError e = writeFile(reader, h, native);
        if (e == ArchiveError::NoSpace) {
            noSpace = true;
            continue;
        }
        if (e != ArchiveError::None) return fail(e, name);
        ++m_result.files;
    }
    // No next header: a sound archive has its end marker, one zero byte, exactly there and
    // nothing after it.
    unsigned char marker = 1;
    if (entries == 0 || next + 1 != archiveBytes ||
        std::fseek(source.file, long(next), SEEK_SET) != 0 ||
        std::fread(&marker, 1, 1, source.file) != 1 || marker != 0)
        return fail(ArchiveError::Damaged, {});
    if (noSpace) {
        m_result.needed = needed;
        m_result.available = m_free;
        return fail(ArchiveError::NoSpace, {});
    }
    return m_result;
}

struct Disk {
    uint64_t free = UINT64_MAX;
    uint64_t block = 4096;
};

Disk diskOf(const std::string& folder) {
    struct statvfs st;
    Disk d;
    if (::statvfs(folder.c_str(), &st) != 0) return d;
    d.free = uint64_t(st.f_bavail) * st.f_frsize;
    if (st.f_frsize > 0) d.block = st.f_frsize;
    return d;
}

// The entry of folder whose name equals name ignoring case (the exact name first), or empty.
fs::path entryIgnoringCase(const fs::path& folder, const std::string& name) {
    std::error_code ec;
    if (fs::exists(fs::symlink_status(folder / name, ec))) return folder / name;
    const std::string wanted = lowerCp1251(utf8ToCp1251(name));
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (lowerCp1251(utf8ToCp1251(it->path().filename().string())) == wanted) return it->path();
    return {};
}

// Puts every file of the reader's folder from into the new tree at to, the reader's file winning
// over one the archive brought under the same name; files the archive brings that the reader
// lacks stay. The old folder is left as it is (its files are linked, not moved), so a failure
// before the swap changes nothing. False when something could not be put in place.
bool mergeInto(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    const fs::file_status toStatus = fs::symlink_status(to, ec);
    if (fs::exists(toStatus) && !fs::is_directory(toStatus)) fs::remove_all(to, ec);
    if (!fs::is_directory(fs::symlink_status(to, ec)) && ::mkdir(to.c_str(), 0755) != 0)
        return false;
    for (fs::directory_iterator it(from, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        fs::path there = entryIgnoringCase(to, name);
        if (there.empty()) there = to / name;
        const fs::file_status st = it->symlink_status(ec);
        if (fs::is_directory(st)) {
            if (!mergeInto(it->path(), there)) return false;
            continue;
        }
        std::error_code gone;
        fs::remove_all(there, gone);
        if (::link(it->path().c_str(), there.c_str()) == 0) continue;
        // A file system without hard links: a copy does as well.
        std::error_code copied;
        fs::copy(it->path(), there, fs::copy_options::copy_symlinks, copied);
        if (copied) return false;
    }
    return !ec;
}

// The working folder when it lies inside folder (resolved), else empty.
std::string workingFolderInside(const fs::path& folder) {
    std::error_code ec;
    const fs::path real = fs::canonical(folder, ec);
    if (ec) return {};
    const fs::path cwd = fs::current_path(ec);
    if (ec) return {};
    const std::string c = cwd.string(), r = real.string();
    if (c == r || (c.size() > r.size() && c.compare(0, r.size(), r) == 0 && c[r.size()] == '/'))
        return c;
    return {};
}

} // namespace

ArchiveResult expandArchive(const std::string& archiveNative, const std::string& targetNative,
                            const std::vector<std::string>& keep, const ArchiveLimits& limits,
                            const StagedCheck& check) {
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
    struct stat archiveStat;
    if (::fstat(::fileno(source.file), &archiveStat) != 0) {
        result.error = ArchiveError::CannotOpen;
        return result;
    }

    fs::create_directories(parent, ec);
    removeLeftovers(parent, name);
    std::string temp = (parent / ("." + name + ".part-XXXXXX")).string();
    if (!::mkdtemp(temp.data())) {
        result.error = diskFull(errno) ? ArchiveError::NoSpace : ArchiveError::CannotWrite;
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
    const Disk disk = diskOf(parent.string());
    result = Expander(temp, limits, disk.free, disk.block)
                 .run(reader, source, uint64_t(archiveStat.st_size));
    lha_reader_free(reader);
    lha_input_stream_free(stream);
    if (!result) return result;
    if (check && !check(temp)) {
        result.error = ArchiveError::Refused;
        return result;
    }

    // The reader's own folders of the old target go into the new tree before the swap.
    if (fs::is_directory(fs::symlink_status(target, ec))) {
        for (const std::string& kept : keep) {
            const fs::path from = entryIgnoringCase(target, kept);
            if (from.empty() || !fs::is_directory(fs::symlink_status(from, ec))) continue;
            fs::path to = entryIgnoringCase(temp, kept);
            if (to.empty()) to = fs::path(temp) / from.filename();
            if (!mergeInto(from, to)) {
                result.error = diskFull(errno) ? ArchiveError::NoSpace : ArchiveError::CannotWrite;
                return result;
            }
        }
    }
    const std::string working = workingFolderInside(target);
    auto reenter = [&] {
        // The old folder goes with the swap; a process working inside it follows the new one.
        if (!working.empty() && ::chdir(working.c_str()) != 0) ::chdir(target.c_str());
    };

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
    if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) == 0) {
        reenter();
        return result; // the guard removes the old folder, now at the temporary name
    }
    // A file system without the exchange: the old folder steps aside first.
    std::string old = (parent / ("." + name + ".old-XXXXXX")).string();
    bool swapped = false;
    if (::mkdtemp(old.data()) && ::rmdir(old.c_str()) == 0 &&
        ::rename(target.c_str(), old.c_str()) == 0) {
        swapped = ::rename(temp.c_str(), target.c_str()) == 0;
        if (!swapped) ::rename(old.c_str(), target.c_str());
    }
    if (swapped) {
        reenter();
        fs::remove_all(old, ec);
        return result;
    }
    result.error = ArchiveError::CannotWrite;
    return result;
}

void removeExpansionLeftovers(const std::string& parentNative) {
    removeLeftovers(parentNative, {});
}
