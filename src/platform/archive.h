// Expanding an LHA archive (a downloaded book) into a folder with the stored paths kept and the
// missing folders created. Archives come from a shop, so nothing in one is trusted: an entry that
// would land outside the target (an absolute name, "..", a drive, a symbolic link), a size that
// does not fit the limits, a damaged or truncated entry fail the whole archive and leave nothing.
// The walk trusts no header on its own: each must start where the previous entry's data ended,
// every method must be one the library expands, and the archive ends only on the end marker as
// the file's last byte.
#pragma once

#include <cstdint>
#include <functional>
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
    CannotOpen,  // the archive file cannot be read
    Damaged,     // not an archive, truncated, a checksum that does not match, an unknown method,
                 // bytes outside every entry, a file and a folder of one name
    Unsafe,      // an entry that would land outside the target (or a link)
    TooLarge,    // the declared sizes exceed the limits
    NoSpace,     // the disk cannot hold the expanded files (needed and available say how much)
    CannotWrite, // the target (or its temporary sibling) cannot be written
    Refused      // the caller's check of the expanded folder said no
};

struct ArchiveResult {
    ArchiveError error = ArchiveError::None;
    std::string entry; // the entry at fault (as stored), when there is one
    uint64_t files = 0;
    uint64_t bytes = 0;
    uint64_t needed = 0;    // NoSpace: what the whole expanded archive takes on that disk
    uint64_t available = 0; // NoSpace: what the disk had free
    explicit operator bool() const { return error == ArchiveError::None; }
};

// Looks at (and may change) the expanded folder, given as a native path, before it takes the
// target's place; false refuses the archive.
using StagedCheck = std::function<bool(const std::string& stagedNative)>;

// Expands archive (native path) into target (native path). Everything is written into a fresh
// temporary folder beside the target, checked by check, and renamed into its place only when the
// whole archive expanded and the check agreed, so a failure, a refusal or a killed process never
// touches the target. When the target exists it is replaced as a whole, except the top-level
// folders named in keep (the reader's own files in a book's user folder; names compared ignoring
// case): they are merged file by file into the new tree, the old folder's file winning over the
// archive's of the same name. A process whose working folder lay inside the target is moved
// into the new one. Leftover temporary folders of an earlier killed run for this target are
// removed first.
ArchiveResult expandArchive(const std::string& archiveNative, const std::string& targetNative,
                            const std::vector<std::string>& keep = {},
                            const ArchiveLimits& limits = {}, const StagedCheck& check = {});

// Removes the temporary folders that killed expansions left in parent (for any target there).
// Only for a caller that keeps every expansion into parent under one lock.
void removeExpansionLeftovers(const std::string& parentNative);
