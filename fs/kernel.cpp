#include "fs/kernel.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>

namespace {

KernelCalls Calls = {KernelCopyRange, KernelRenameNoReplace};

} // namespace

ssize_t KernelCopyRange(int in, int out, size_t length) {
    return copy_file_range(in, nullptr, out, nullptr, length, 0);
}

int KernelRenameNoReplace(const char* from, const char* to) {
    return renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
}

ssize_t CopyRange(int in, int out, size_t length) {
    return Calls.copyRange(in, out, length);
}

int RenameNoReplace(const char* from, const char* to) {
    return Calls.renameNoReplace(from, to);
}

void SetKernelCalls(const KernelCalls& calls) {
    Calls = calls;
}

void ResetKernelCalls() {
    Calls = {KernelCopyRange, KernelRenameNoReplace};
}

int RenameWithoutReplacing(const char* from, const char* to) {
    if (RenameNoReplace(from, to) == 0)
        return 0;
    if (errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP)
        return rename(from, to);
    return -1;
}
