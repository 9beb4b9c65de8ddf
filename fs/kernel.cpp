#include "fs/kernel.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cerrno>

namespace {

KernelCalls Calls;

} // namespace

ssize_t KernelCopyRange(int in, int out, size_t length) {
    return copy_file_range(in, nullptr, out, nullptr, length, 0);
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

ssize_t CopyRange(int in, int out, size_t length) {
    return Calls.copyRange(in, out, length);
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

void SetKernelCalls(const KernelCalls& calls) {
    Calls = calls;
}

void ResetKernelCalls() {
    Calls = KernelCalls();
}

namespace {

// Claims the free name to for an entry of the kind st gives: an empty
// directory or an empty file, created exclusively.
int MakePlaceholder(const char* to, const struct stat& st) {
    if (S_ISDIR(st.st_mode))
        return mkdir(to, 0700);
    int fd = open(to, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return -1;
    close(fd);
    return 0;
}

// Takes the name back after a failed step, leaving errno as that step set it.
void Undo(int (*remove)(const char*), const char* to) {
    int error = errno;
    remove(to);
    errno = error;
}

} // namespace

int RenameWithoutReplacing(const char* from, const char* to) {
    if (RenameNoReplace(from, to) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        return -1;
    // The kernel cannot refuse to replace here. A hard link takes the new name
    // only while it is free; where there are none (FAT), an exclusive
    // placeholder takes it, and the rename then replaces nothing but that.
    struct stat st;
    if (lstat(from, &st) != 0)
        return -1;
    if (!S_ISDIR(st.st_mode)) {
        if (link(from, to) == 0) {
            if (unlink(from) == 0)
                return 0;
            Undo(unlink, to);
            return -1;
        }
        if (errno == EEXIST)
            return -1;
    }
    if (MakePlaceholder(to, st) != 0)
        return -1;
    if (rename(from, to) == 0)
        return 0;
    Undo(S_ISDIR(st.st_mode) ? rmdir : unlink, to);
    return -1;
}
