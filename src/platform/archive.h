// Expanding an LHA archive (a downloaded book) into a folder with the stored paths kept and the
// missing folders created. Archives come from a shop, so nothing in one is trusted: an entry that
// would land outside the target (an absolute name, "..", a drive, a symbolic link), a size that
// does not fit the limits, a damaged or truncated entry fail the whole archive and leave nothing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ArchiveLimits {
    // Sum of the sizes the entries declare; an archive that claims more is refused before a byte
    // is written. The free space of the target's disk bounds it further.
    uint64_t maxTotalBytes = uint64_t(2) << 30;
    uint32_t maxEntries = 100000;
    uint32_t maxPathBytes = 1024;
};

enum class ArchiveError {
    None,
    CannotOpen, // the archive file cannot be read
    Damaged,    // not an archive, truncated, a checksum that does not match
    Unsafe,     // an entry that would land outside the target (or a link)
    TooLarge,   // the declared sizes exceed the limits or the free disk space
    CannotWrite // the target (or its temporary sibling) cannot be written
};

struct ArchiveResult {
    ArchiveError error = ArchiveError::None;
    std::string entry; // the entry at fault (as stored), when there is one
    uint64_t files = 0;
    uint64_t bytes = 0;
    explicit operator bool() const { return error == ArchiveError::None; }
};

// Expands archive (native path) into target (native path). Everything is written into a fresh
// temporary folder beside the target and renamed into its place only when the whole archive
// expanded, so a failure or a killed process never leaves a half-expanded target. When the
// target exists it is replaced as a whole, except the top-level entries named in keep, which
// are carried over from the old folder when the archive does not bring them (the reader's own
// files in a book's user folder). Leftover temporary folders of an earlier killed run are
// removed first.
ArchiveResult expandArchive(const std::string& archiveNative, const std::string& targetNative,
                            const std::vector<std::string>& keep = {},
                            const ArchiveLimits& limits = {});
