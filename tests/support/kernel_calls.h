#pragma once

#include "fs/kernel.h"

#include <cerrno>

// Installs kernel calls for the file operations while the object lives.
class ScopedKernelCalls {
  public:
    explicit ScopedKernelCalls(const KernelCalls& calls) { SetKernelCalls(calls); }
    ~ScopedKernelCalls() { ResetKernelCalls(); }
    ScopedKernelCalls(const ScopedKernelCalls&) = delete;
    ScopedKernelCalls& operator=(const ScopedKernelCalls&) = delete;
};

// Kernel calls whose second flush of a file system fails with EIO: a copy's
// flush after its rename, once the entry has its final name.
inline KernelCalls SecondFlushFails() {
    static int flushes;
    flushes = 0;
    KernelCalls calls = {};
    calls.flushFileSystem = [](int fd) {
        if (++flushes == 2) {
            errno = EIO;
            return -1;
        }
        return KernelFlushFileSystem(fd);
    };
    return calls;
}
