// A book file opened read-only for reads at given offsets. Every read is checked against the
// file's size, so a damaged offset or length read from another file can never reach outside it.
#pragma once

#include "search/mapguard.h"

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

class BookFile {
public:
    BookFile() = default;
    ~BookFile();
    BookFile(const BookFile&) = delete;
    BookFile& operator=(const BookFile&) = delete;

    // path1251: a reader path (Windows-1251, backslashes or slashes). False when it cannot be
    // opened or is not a regular file.
    bool open(std::string_view path1251);
    bool isOpen() const { return m_fd >= 0; }
    int descriptor() const { return m_fd; }
    uint64_t size() const { return m_size; }
    // The file's size now: it may have been cut or grown since it was opened. 0 when unknown.
    uint64_t currentSize() const;

    // Whether the path still names the file opened, with the size and times it had then. A file
    // changed within two seconds of its opening never counts as unchanged: a file system keeps
    // times that coarsely, so a second write in place could leave them all as they were.
    bool unchanged() const;
    // Whether the file opened, wherever its name now points, still has the size and times it had
    // then: it was not written or cut since (to the resolution of the file system's times).
    bool sameAsOpened() const;

    // Reads exactly length bytes at offset into out; false when the range lies outside the file
    // or the read comes back short.
    bool readAt(uint64_t offset, uint64_t length, std::string& out) const;
    // The same into dest, which has room for length bytes.
    bool readAt(uint64_t offset, uint64_t length, char* dest) const;
    bool readAll(std::string& out) const { return readAt(0, m_size, out); }

private:
    struct Identity {
        uint64_t device = 0, inode = 0, size = 0;
        timespec modified{}, changed{};
        bool operator==(const Identity& o) const;
    };
    int m_fd = -1;
    uint64_t m_size = 0;
    std::string m_native; // the path as the system names it
    Identity m_identity;
    bool m_recent = true; // changed too shortly before its opening to be told apart by its times
};

// A book file mapped read-only and read in place. Reads are checked against the size the file has
// when they start, not only the size it had when mapped: the pages of a mapping past the end of a
// file cut since then cannot be read. A file cut while its pages are being read is caught by the
// mapping's guard (mapguard.h): the pages gone read as zeros and cut() tells.
class MappedFile {
public:
    MappedFile() = default;
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    // False when the file cannot be opened or mapped.
    bool open(std::string_view path1251);
    uint64_t size() const { return m_file.size(); }
    uint64_t currentSize() const { return m_file.currentSize(); }
    // The mapping: size() bytes, of which only those the file still holds may be read. Null for
    // an empty file.
    const char* data() const { return m_data; }
    bool unchanged() const { return m_file.unchanged(); }
    // Whether a page was found cut from the file while it was read; what was read since is zeros.
    bool cut() const { return mappingCut(m_guard); }
    // Whether the file was written or cut since it was mapped: what was read may not be its
    // contents (a page holding the file's new end reads as zeros past it, without a fault).
    bool changedSinceOpened() const { return cut() || !m_file.sameAsOpened(); }

    // The length bytes at offset, in place; false when the file (now) does not hold them all.
    bool view(uint64_t offset, uint64_t length, std::string_view& out) const {
        return view(offset, length, currentSize(), out);
    }
    // The same with the file's size now found by the caller (currentSize(), or a check of the
    // file's identity just made).
    bool view(uint64_t offset, uint64_t length, uint64_t sizeNow, std::string_view& out) const;

private:
    void unmap();
    BookFile m_file;
    const char* m_data = nullptr;
    int m_guard = -1;
};
