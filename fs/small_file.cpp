#include "fs/small_file.h"

#include "fs/kernel.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace {

// Writes all of bytes to fd. Returns 0, or -1 with errno set.
int WriteAll(int fd, const std::string& bytes) {
    for (size_t done = 0; done < bytes.size();) {
        ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            return -1;
        }
        done += static_cast<size_t>(n);
    }
    return 0;
}

} // namespace

int ReplaceSmallFile(const std::string& path, const std::string& bytes) {
    std::string next = path + ".new";
    int fd = open(next.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return -1;
    int result = WriteAll(fd, bytes) == 0 && fsync(fd) == 0 ? 0 : -1;
    int error = errno;
    if (close(fd) != 0 && result == 0) {
        result = -1;
        error = errno;
    }
    if (result == 0 && RenameReplacing(next.c_str(), path.c_str()) != 0) {
        result = -1;
        error = errno;
    }
    if (result != 0) {
        unlink(next.c_str());
        errno = error;
        return -1;
    }
    return FlushRenameOf(path.c_str());
}

int ReadSmallFile(const std::string& path, std::string& bytes) {
    bytes.clear();
    int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errno;
    char block[4096];
    int error = 0;
    for (;;) {
        ssize_t n = read(fd, block, sizeof block);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            error = errno;
        if (n <= 0)
            break;
        if (bytes.size() + static_cast<size_t>(n) > SmallFileLimit) {
            error = EFBIG;
            break;
        }
        bytes.append(block, static_cast<size_t>(n));
    }
    close(fd);
    return error;
}
