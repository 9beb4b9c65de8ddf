#pragma once

#include <dirent.h>
#include <sys/statvfs.h>
#include <sys/types.h>

#include <cstdint>

// The kernel's own calls, for a test hook that passes some calls through.
ssize_t KernelCopyRange(int in, int out, size_t length);
ssize_t KernelSendFile(int in, int out, size_t length);
int KernelRenameNoReplace(const char* from, const char* to);
int KernelFlushFileSystem(int fd);
int KernelFlushDirectory(int fd);
int KernelFlushFileData(int fd);
int KernelFileSystemStatus(int fd, struct statvfs* st);
long KernelFileSystemType(int fd);
int KernelChangeMode(int fd, mode_t mode);
int KernelMakeNode(int at, const char* name, mode_t mode, dev_t device);
int KernelHardLink(const char* from, const char* to);
DIR* KernelOpenDirectoryStream(int fd);
int KernelRename(const char* from, const char* to);
int KernelRenameAt(int at, const char* from, const char* to);
uint64_t KernelClock();

// The kernel calls of the file operations that have a fall-back path or
// whose order matters, behind one seam so that a test can make them fail as a
// file system without the feature would, or watch their order. Outside the
// tests they go straight to the kernel, and so does every member a test does
// not set.
struct KernelCalls {
    // copy_file_range of up to length bytes from in to out at their offsets.
    ssize_t (*copyRange)(int in, int out, size_t length) = KernelCopyRange;
    // renameat2 with RENAME_NOREPLACE.
    int (*renameNoReplace)(const char* from, const char* to) = KernelRenameNoReplace;
    // syncfs: writes out everything of the file system that holds fd.
    int (*flushFileSystem)(int fd) = KernelFlushFileSystem;
    // fsync of a directory, so that the entries made in it last.
    int (*flushDirectory)(int fd) = KernelFlushDirectory;
    // fstatvfs: the size and the free space of the file system that holds fd.
    int (*fileSystemStatus)(int fd, struct statvfs* st) = KernelFileSystemStatus;
    // statfs's f_type of the file system that holds fd, or -1 with errno set.
    long (*fileSystemType)(int fd) = KernelFileSystemType;
    // fchmod: FAT, without permission bits, refuses most modes with EPERM.
    int (*changeMode)(int fd, mode_t mode) = KernelChangeMode;
    // mknodat of a FIFO, a socket or a device node.
    int (*makeNode)(int at, const char* name, mode_t mode, dev_t device) = KernelMakeNode;
    // link: FAT has no hard links and refuses with EPERM.
    int (*hardLink)(const char* from, const char* to) = KernelHardLink;
    // rename, which replaces whatever is at to.
    int (*rename)(const char* from, const char* to) = KernelRename;
    // fdopendir: a directory's listing begins, so that a test can count them.
    DIR* (*openDirectoryStream)(int fd) = KernelOpenDirectoryStream;
    // The monotonic clock in milliseconds, which tells a batch when to
    // publish what it has copied.
    uint64_t (*clock)() = KernelClock;
    // sendfile of up to length bytes from in to out at their offsets: the
    // kernel's copy between two file systems, where copy_file_range refuses.
    ssize_t (*sendFile)(int in, int out, size_t length) = KernelSendFile;
    // fdatasync: the contents of a file written in place, and its size.
    int (*flushFileData)(int fd) = KernelFlushFileData;
    // renameat of the entry from to to, both in the directory at, which
    // replaces whatever is at to.
    int (*renameAt)(int at, const char* from, const char* to) = KernelRenameAt;
};

ssize_t CopyRange(int in, int out, size_t length);
ssize_t SendFile(int in, int out, size_t length);
int RenameNoReplace(const char* from, const char* to);
int FlushFileSystem(int fd);
int FlushDirectory(int fd);
int FlushFileData(int fd);
int FileSystemStatus(int fd, struct statvfs* st);
long FileSystemType(int fd);
int ChangeMode(int fd, mode_t mode);
int MakeNode(int at, const char* name, mode_t mode, dev_t device);
int HardLink(const char* from, const char* to);
DIR* OpenDirectoryStream(int fd);
int RenameReplacing(const char* from, const char* to);
// The same within the directory at, without a walk down the path to it.
int RenameReplacingAt(int at, const char* from, const char* to);
uint64_t Clock();

// rename() that never replaces an entry, not even one that appeared after the
// caller found the name free. Where the file system or the kernel cannot
// refuse to replace, a hard link claims the name first; where there are no
// hard links either (FAT on older kernels), the name is looked up and, when
// free, taken by a plain rename: nothing but the entry itself ever carries
// the name, not even for a moment, so a power cut cannot leave an empty
// stand-in under it. Returns 0, or -1 with errno set (EEXIST, or ENOTEMPTY
// from some file systems, when the target is there).
int RenameWithoutReplacing(const char* from, const char* to);

// What makes a rename into directory last: a flush of its file system, then
// of the directory itself. On FAT a rename writes the new entry empty and
// fills it in only when the file system is flushed, which the directory's
// fsync alone does not do: after a power cut the name would hold 0 bytes.
// Where the directory cannot be read, every file system is flushed instead.
// Returns 0, or -1 with errno set.
int FlushRename(const char* directory);
// The same for the directory that holds path.
int FlushRenameOf(const char* path);

// Removes the regular file name of the directory at in two steps that each
// reach the disc in turn: emptied and flushed first, which gives its clusters
// back only once its entry holds none, then unlinked. On FAT a plain unlink
// cut off by a power cut can leave the entry pointing at clusters the FAT
// has already freed, which the driver then refuses to read or remove (and
// turns the card read-only over). Returns 0, or -1 with errno set.
int RemoveEmptied(int at, const char* name);

// 64 random bits from the kernel (or, failing that, from the clock and the
// process), for names nobody else could have chosen.
uint64_t RandomToken();
// count such tokens, with as few calls to the kernel as it allows (one for
// up to 32 of them).
void RandomTokens(uint64_t* tokens, size_t count);

void SetKernelCalls(const KernelCalls& calls);
void ResetKernelCalls();
