#pragma once

#include "engine/journal.h"
#include "fs/kernel.h"

#include <unistd.h>

#include <cerrno>
#include <string>

// Installs kernel calls for the file operations while the object lives.
class ScopedKernelCalls {
  public:
    explicit ScopedKernelCalls(const KernelCalls& calls) { SetKernelCalls(calls); }
    ~ScopedKernelCalls() { ResetKernelCalls(); }
    ScopedKernelCalls(const ScopedKernelCalls&) = delete;
    ScopedKernelCalls& operator=(const ScopedKernelCalls&) = delete;
};

// The path a descriptor was opened with, as /proc tells it.
inline std::string PathOf(int fd) {
    char path[4096];
    ssize_t n = readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), path, sizeof path);
    return n > 0 ? std::string(path, static_cast<size_t>(n)) : "";
}

// True when fd is the copies' journal folder or something in it: the
// journal's own flushes are not those of the copy a test watches.
inline bool InJournalFolder(int fd) {
    const std::string& folder = JournalFolder();
    return !folder.empty() && PathOf(fd).compare(0, folder.size(), folder) == 0;
}

// True when path is in the copies' journal folder: the journal's own renames.
inline bool InJournalFolder(const char* path) {
    const std::string& folder = JournalFolder();
    return !folder.empty() && std::string(path).compare(0, folder.size() + 1, folder + "/") == 0;
}

// True for the rename that gives a write of the journal its final name: one
// for each write.
inline bool IsJournalWrite(const char* to) {
    return !JournalFolder().empty() && to == JournalFolder() + "/" + JournalName;
}

// Kernel calls whose second flush of a file system for a copy fails with
// EIO: its flush after its rename, once the entry has its final name.
inline KernelCalls SecondFlushFails() {
    static int flushes;
    flushes = 0;
    KernelCalls calls = {};
    calls.flushFileSystem = [](int fd) {
        if (!InJournalFolder(fd) && ++flushes == 2) {
            errno = EIO;
            return -1;
        }
        return KernelFlushFileSystem(fd);
    };
    return calls;
}
