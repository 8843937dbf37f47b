// An exclusive lock between processes that rewrite one file (registry roots, INI files,
// "books.dat"): held on the file's folder for the object's life, since the file itself is
// replaced by every atomic write and a lock on it would be lost with the old inode. A lock on the
// folder leaves no file behind (a book's folder holds only the book and the reader's files); it
// covers every file of that folder, so one process never nests two locks of one folder.
#pragma once

#include <string>

class FileLock {
  public:
    // Waits for the lock of the native file path (UTF-8).
    explicit FileLock(const std::string& nativeUtf8);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // False when the folder could not be opened or locked.
    bool held() const { return m_fd >= 0; }

  private:
    int m_fd = -1;
};
