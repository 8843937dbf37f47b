// An exclusive lock between processes that rewrite one file (registry roots, INI files): held on
// a companion file "<name>.lock" for the object's life, since the file itself is replaced by
// every atomic write and a lock on it would be lost with the old inode.
#pragma once

#include <string>

class FileLock {
  public:
    // Waits for the lock of the native file path (UTF-8).
    explicit FileLock(const std::string& nativeUtf8);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // False when the lock file could not be made or locked (a read-only folder).
    bool held() const { return m_fd >= 0; }

  private:
    int m_fd = -1;
};
