/*
 * Sends file calls through one replaceable table and builds longer operations on it. The short
 * wrappers read the table at each call, so a replacement takes effect at once; the Kernel
 * functions are its defaults. The renames, removal and flushes at the end combine several calls,
 * where the order decides what a failure or a power cut leaves behind. They report through errno,
 * so it is saved wherever a clean-up call could change it.
 */
#include "fs/kernel.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/random.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <string>

namespace {

KernelCalls Calls;

} // namespace

ssize_t KernelCopyRange(int in, int out, size_t length) {
    // With null offsets both descriptors' own positions are used and moved on, so the next call
    // continues where this one stopped.
    return copy_file_range(in, nullptr, out, nullptr, length, 0);
}

ssize_t KernelSendFile(int in, int out, size_t length) {
    return sendfile(out, in, nullptr, length);
}

int KernelRenameNoReplace(const char* from, const char* to) {
    return renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
}

int KernelFlushFileSystem(int fd) {
    return syncfs(fd);
}

int KernelFlushDirectory(int fd) {
    return fsync(fd);
}

int KernelFlushFileData(int fd) {
    return fdatasync(fd);
}

int KernelFileSystemStatus(int fd, struct statvfs* st) {
    return fstatvfs(fd, st);
}

long KernelFileSystemType(int fd) {
    struct statfs st;
    if (fstatfs(fd, &st) != 0)
        return -1;
    return static_cast<long>(st.f_type);
}

int KernelChangeMode(int fd, mode_t mode) {
    return fchmod(fd, mode);
}

int KernelMakeNode(int at, const char* name, mode_t mode, dev_t device) {
    return mknodat(at, name, mode, device);
}

int KernelHardLink(const char* from, const char* to) {
    return link(from, to);
}

DIR* KernelOpenDirectoryStream(int fd) {
    return fdopendir(fd);
}

int KernelRename(const char* from, const char* to) {
    return rename(from, to);
}

int KernelRenameAt(int at, const char* from, const char* to) {
    return renameat(at, from, at, to);
}

uint64_t KernelClock() {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    // 2 s and 345678901 ns give 2345; the rest of a millisecond is dropped.
    return static_cast<uint64_t>(now.tv_sec) * 1000 + static_cast<uint64_t>(now.tv_nsec) / 1000000;
}

ssize_t CopyRange(int in, int out, size_t length) {
    return Calls.copyRange(in, out, length);
}

ssize_t SendFile(int in, int out, size_t length) {
    return Calls.sendFile(in, out, length);
}

int RenameNoReplace(const char* from, const char* to) {
    return Calls.renameNoReplace(from, to);
}

int FlushFileSystem(int fd) {
    return Calls.flushFileSystem(fd);
}

int FlushDirectory(int fd) {
    return Calls.flushDirectory(fd);
}

int FlushFileData(int fd) {
    return Calls.flushFileData(fd);
}

int FileSystemStatus(int fd, struct statvfs* st) {
    return Calls.fileSystemStatus(fd, st);
}

long FileSystemType(int fd) {
    return Calls.fileSystemType(fd);
}

int ChangeMode(int fd, mode_t mode) {
    return Calls.changeMode(fd, mode);
}

int MakeNode(int at, const char* name, mode_t mode, dev_t device) {
    return Calls.makeNode(at, name, mode, device);
}

int HardLink(const char* from, const char* to) {
    return Calls.hardLink(from, to);
}

DIR* OpenDirectoryStream(int fd) {
    return Calls.openDirectoryStream(fd);
}

int RenameReplacing(const char* from, const char* to) {
    return Calls.rename(from, to);
}

int RenameReplacingAt(int at, const char* from, const char* to) {
    return Calls.renameAt(at, from, to);
}

uint64_t Clock() {
    return Calls.clock();
}

uint64_t RandomToken() {
    uint64_t token;
    if (getrandom(&token, sizeof token, 0) == sizeof token)
        return token;
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    static uint64_t count = 0;
    // The count makes two calls within one clock reading differ, and the process number sets apart
    // two processes that read the same time.
    return (static_cast<uint64_t>(now.tv_sec) * 1000000007u + static_cast<uint64_t>(now.tv_nsec)) ^
           (static_cast<uint64_t>(getpid()) << 40) ^ ++count * 0x9e3779b97f4a7c15ull;
}

void RandomTokens(uint64_t* tokens, size_t count) {
    // Up to 256 bytes from getrandom come whole, never cut short by a signal.
    const size_t most = 256 / sizeof *tokens;
    // 256 bytes hold 32 tokens, so 70 of them are fetched as 32, 32 and 6.
    while (count > 0) {
        size_t some = count < most ? count : most;
        ssize_t got = getrandom(tokens, some * sizeof *tokens, 0);
        // When a batch fails, each of its tokens is made on its own, which tries the kernel again
        // before using the clock.
        if (got != static_cast<ssize_t>(some * sizeof *tokens)) {
            for (size_t i = 0; i < some; i++)
                tokens[i] = RandomToken();
        }
        tokens += some;
        count -= some;
    }
}

void SetKernelCalls(const KernelCalls& calls) {
    // The whole table is replaced: a member the caller left alone gets its default, not what an
    // earlier call had set.
    Calls = calls;
}

void ResetKernelCalls() {
    Calls = KernelCalls();
}

int RemoveEmptied(int at, const char* name) {
    // O_NOFOLLOW refuses a symbolic link, so its target is never emptied, and O_NONBLOCK keeps the
    // open from waiting on a FIFO without a reader.
    int fd = openat(at, name, O_WRONLY | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0 && (errno == EACCES || errno == EPERM)) // a read-only file: removed as it is
        return unlinkat(at, name, 0) == 0 || errno == ENOENT ? 0 : -1;
    if (fd < 0)
        return errno == ENOENT ? 0 : -1;
    // A file of 0 bytes needs no emptying and goes straight to the unlink. When emptying or its
    // flush fails, the name stays.
    struct stat st;
    // fsync writes the emptied entry before the FAT's freed clusters.
    int emptied = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
                          (st.st_size == 0 || (ftruncate(fd, 0) == 0 && fsync(fd) == 0))
                      ? 0
                      : -1;
    int error = errno;
    close(fd);
    if (emptied != 0) {
        errno = error;
        return -1;
    }
    // A name that is gone already counts as removed.
    return unlinkat(at, name, 0) == 0 || errno == ENOENT ? 0 : -1;
}

int RenameWithoutReplacing(const char* from, const char* to) {
    if (RenameNoReplace(from, to) == 0)
        return 0;
    // These errors mean that the flag is not supported; any other, such as EEXIST, is the final
    // answer.
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        return -1;
    // The kernel cannot refuse to replace here. A hard link takes the new name
    // only while it is free, and the entry is whole under both names until
    // the old one goes.
    struct stat st;
    if (lstat(from, &st) != 0)
        return -1;
    // A directory cannot be hard linked, so it goes on to the lookup below.
    if (!S_ISDIR(st.st_mode)) {
        if (HardLink(from, to) == 0) {
            if (unlink(from) == 0)
                return 0;
            int error = errno;
            // Takes the new name back, so that the entry is left under its old name alone.
            unlink(to);
            errno = error;
            return -1;
        }
        if (errno == EEXIST)
            return -1;
    }
    // No hard links (FAT): the name is taken only if it is free now. Another
    // program would have to make it in the width of two calls to be replaced.
    if (lstat(to, &st) == 0) {
        errno = EEXIST;
        return -1;
    }
    // Only ENOENT shows the name to be free; after any other error the lookup proves nothing.
    if (errno != ENOENT)
        return -1;
    return RenameReplacing(from, to);
}

int FlushRename(const char* directory) {
    int fd = open(directory, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        // sync reports no failure, so this path returns 0.
        sync();
        return 0;
    }
    // The directory is flushed only after its file system was, and a failure of either gives -1.
    int result = FlushFileSystem(fd) == 0 && FlushDirectory(fd) == 0 ? 0 : -1;
    int error = errno;
    close(fd);
    errno = error;
    return result;
}

int FlushRenameOf(const char* path) {
    std::string directory = path;
    // Trailing slashes would hide the parent: "/a/b/" becomes "/a/b", then "/a". For "/a" the
    // result is "/", and for "a" it is ".".
    while (directory.size() > 1 && directory.back() == '/')
        directory.pop_back();
    size_t slash = directory.rfind('/');
    if (slash == std::string::npos)
        directory = ".";
    else
        directory.resize(slash == 0 ? 1 : slash);
    return FlushRename(directory.c_str());
}
