#pragma once

#include "fs/kernel.h"

// Installs kernel calls for the file operations while the object lives.
class ScopedKernelCalls {
  public:
    explicit ScopedKernelCalls(const KernelCalls& calls) { SetKernelCalls(calls); }
    ~ScopedKernelCalls() { ResetKernelCalls(); }
    ScopedKernelCalls(const ScopedKernelCalls&) = delete;
    ScopedKernelCalls& operator=(const ScopedKernelCalls&) = delete;
};
