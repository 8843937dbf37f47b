// What a cache of a file's or folder's contents checks before it trusts what it read earlier:
// the identity and change times the system gives, and whether they can still be trusted.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

struct FileStamp {
    uint64_t device = 0;
    uint64_t inode = 0;
    int64_t size = 0;
    timespec modified{};
    timespec changed{};

    bool operator==(const FileStamp& o) const;
};

// The stamp of a file or folder as it is now; false when it cannot be read (missing).
bool stampOf(const std::string& nativeUtf8, FileStamp& stamp);

// The wall-clock time now, to note before reading the contents a stamp stands for.
timespec stampClock();

// Whether contents read at readStart are still those of an unchanged stamp. A change made within
// the file system's time-stamp granularity after the read leaves the stamp as it was, so contents
// of a file changed shortly before they were read must be checked again (by reading them).
bool settledBefore(const FileStamp& stamp, const timespec& readStart);
