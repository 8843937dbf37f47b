/*
 * Takes an exclusive flock on the folder that holds the given path, retrying when a signal
 * interrupts the wait; a failed open or lock leaves m_fd at -1, so held() is false.
 */
#include "platform/filelock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

FileLock::FileLock(const std::string& nativeUtf8) {
    const size_t slash = nativeUtf8.rfind('/');
    // No slash means the current folder; a single leading slash means the root.
    const std::string folder = slash == std::string::npos ? std::string(".")
                               : slash == 0               ? std::string("/")
                                                          : nativeUtf8.substr(0, slash);
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    while (::flock(fd, LOCK_EX) != 0) {
        if (errno != EINTR) {
            ::close(fd);
            return;
        }
    }
    m_fd = fd;
}

FileLock::~FileLock() {
    if (m_fd >= 0) ::close(m_fd); // releases the lock
}
