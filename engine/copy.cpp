// Copying moves each 1 MiB block with the kernel's in-kernel copy where the
// file systems allow it and with buffered reads and writes where they do not.
// The kernel path needs no buffer; the buffered one takes over for the rest of
// the file at the first block the kernel does not move, whatever the reason,
// and so is the one that tells a failed read from a failed write.

#include "engine/copy.h"

#include "fs/kernel.h"
#include "fs/listing.h"
#include "fs/paths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace {

// An open file descriptor, closed when it goes unless released first.
class Fd {
  public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0)
            close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    Fd& operator=(Fd&& other) {
        std::swap(fd_, other.fd_);
        return *this;
    }

    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    int release() { return std::exchange(fd_, -1); }

  private:
    int fd_;
};

struct FileClose {
    void operator()(FILE* f) const { fclose(f); }
};
using File = std::unique_ptr<FILE, FileClose>;

// A directory on the path of the walk, known by its identity, and the path by
// which the walk reached it.
struct Ancestor {
    dev_t device;
    ino_t inode;
    std::string path;
};
using Ancestors = std::vector<Ancestor>;

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// True when the directory dir is the directory at path or one of its
// ancestors, going up through ".." to the root.
bool IsAncestorOrSelf(const struct stat& dir, const std::string& path) {
    Fd at(open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    struct stat here;
    if (!at || fstat(at.get(), &here) != 0)
        return false;
    for (;;) {
        if (SameFile(here, dir))
            return true;
        Fd parent(openat(at.get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
        struct stat up;
        if (!parent || fstat(parent.get(), &up) != 0 || SameFile(up, here))
            return false;
        at = std::move(parent);
        here = up;
    }
}

// Closes the new file; a failed close may be data that never reached it.
Failure CloseDestination(Fd& out, const std::string& destination) {
    if (close(out.release()) != 0)
        return Fail(FailureKind::Write, destination, "", errno);
    return {};
}

// Copies the rest of the file through the block buffer with the buffered file
// functions, checking every read, every write and the closing of the new file.
Failure CopyBuffered(Fd& in, Fd& out, const std::string& destination, const std::string& source,
                     const Observer& observer) {
    File from(fdopen(in.get(), "r"));
    if (from)
        in.release();
    File to(fdopen(out.get(), "w"));
    if (to)
        out.release();
    if (!from)
        return Fail(FailureKind::Read, source, "", errno);
    if (!to)
        return Fail(FailureKind::Write, destination, "", errno);
    std::unique_ptr<char[]> block(new char[BlockSize]);
    while (!feof(from.get())) {
        size_t n = fread(block.get(), 1, BlockSize, from.get());
        if (ferror(from.get()))
            return Fail(FailureKind::Read, source, "", errno);
        if (fwrite(block.get(), 1, n, to.get()) != n || ferror(to.get()))
            return Fail(FailureKind::Write, destination, "", errno);
        if (observer.bytesDone)
            observer.bytesDone(n);
        if (!GoOn(observer))
            return Fail(FailureKind::Stopped, destination);
    }
    if (fclose(to.release()) != 0)
        return Fail(FailureKind::Write, destination, "", errno);
    return {};
}

enum class KernelResult { Done, FallBack, Stopped };

// Copies whole blocks with the kernel's copy until the end of the file, or
// until the kernel moves nothing where bytes are still expected: a file system
// without the feature, a failure, or a file (such as those of /proc) that the
// kernel reads as empty; the buffered path then finds out which.
KernelResult CopyInKernel(Fd& in, Fd& out, const Observer& observer) {
    off_t copied = 0;
    for (;;) {
        size_t block = 0;
        KernelResult result = KernelResult::FallBack;
        bool end = false;
        while (block < BlockSize) {
            ssize_t n = CopyRange(in.get(), out.get(), BlockSize - block);
            if (n > 0) {
                block += static_cast<size_t>(n);
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            end = true;
            if (n == 0 && copied + static_cast<off_t>(block) > 0)
                result = KernelResult::Done;
            break;
        }
        if (block > 0) {
            copied += static_cast<off_t>(block);
            if (observer.bytesDone)
                observer.bytesDone(block);
            if (!GoOn(observer))
                return KernelResult::Stopped;
        }
        if (end)
            return result;
    }
}

Failure CopyWalk(const std::string& destinationDirectory, const std::string& sourceDirectory,
                 const std::string& name, const Observer& observer, Ancestors& ancestors, bool top);

Failure CopyDirectory(const std::string& destination, const std::string& source,
                      const std::string& destinationDirectory, const std::string& name,
                      const struct stat& st, const Observer& observer, Ancestors& ancestors,
                      bool top) {
    for (const Ancestor& a : ancestors)
        if (a.device == st.st_dev && a.inode == st.st_ino)
            return Fail(FailureKind::LeadsBack, source, a.path);
    // Only the selected directory and a directory reached through a symbolic
    // link can hold the place the copy goes to.
    if ((top || !IsDirectoryEntry(name)) && IsAncestorOrSelf(st, destinationDirectory))
        return Fail(FailureKind::IntoItself, source, destinationDirectory);
    if (mkdir(destination.c_str(), 0775) != 0)
        return Fail(FailureKind::CreateDirectory, destination, "", errno);
    EntryList entries;
    if (int error = ListDirectory(source, entries))
        return Fail(FailureKind::List, source, "", error);

    ancestors.push_back({st.st_dev, st.st_ino, source});
    Failure failure;
    for (size_t i = 0; i < entries.size() && !Failed(failure); i++)
        if (strcmp(entries[i], "../") != 0)
            failure = CopyWalk(destination, source, entries[i], observer, ancestors, false);
    ancestors.pop_back();
    return failure;
}

Failure CopyWalk(const std::string& destinationDirectory, const std::string& sourceDirectory,
                 const std::string& name, const Observer& observer, Ancestors& ancestors,
                 bool top) {
    if (!GoOn(observer))
        return Fail(FailureKind::Stopped, sourceDirectory);
    std::string destination, source;
    if (!JoinPath(destination, destinationDirectory, name))
        return Fail(FailureKind::PathTooLong, destinationDirectory, name);
    struct stat st;
    if (stat(StatusPath(destination).c_str(), &st) == 0)
        return Fail(FailureKind::Exists, destination);
    if (!JoinPath(source, sourceDirectory, name))
        return Fail(FailureKind::PathTooLong, sourceDirectory, name);
    if (stat(StatusPath(source).c_str(), &st) != 0)
        return Fail(FailureKind::Status, source, "", errno);
    if (S_ISDIR(st.st_mode))
        return CopyDirectory(destination, source, destinationDirectory, name, st, observer,
                             ancestors, top);
    if (S_ISREG(st.st_mode))
        return CopyFileData(destination, source, observer);
    return Fail(FailureKind::UnknownType, source);
}

} // namespace

Failure CopyTree(const std::string& destinationDirectory, const std::string& sourceDirectory,
                 const std::string& name, const Observer& observer) {
    Ancestors ancestors;
    return CopyWalk(destinationDirectory, sourceDirectory, name, observer, ancestors, true);
}

Failure CopyFileData(const std::string& destination, const std::string& source,
                     const Observer& observer) {
    // Not blocking in open: a FIFO put in the file's place is refused below.
    Fd in(open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!in)
        return Fail(FailureKind::Open, source, "", errno);
    struct stat st;
    if (fstat(in.get(), &st) != 0)
        return Fail(FailureKind::Status, source, "", errno);
    if (!S_ISREG(st.st_mode))
        return Fail(FailureKind::UnknownType, source);
    // A regular file: reads may block again, as some file systems honour the flag.
    fcntl(in.get(), F_SETFL, fcntl(in.get(), F_GETFL) & ~O_NONBLOCK);
    // Exclusive: a name that appeared since the check, or a dangling link in
    // its place, is refused rather than written through.
    Fd out(open(destination.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666));
    if (!out)
        return Fail(FailureKind::Create, destination, "", errno);
    if (observer.fileStarted)
        observer.fileStarted(source, st.st_size);
    if (st.st_size > 0) {
        switch (CopyInKernel(in, out, observer)) {
        case KernelResult::Done:
            return CloseDestination(out, destination);
        case KernelResult::Stopped:
            return Fail(FailureKind::Stopped, destination);
        case KernelResult::FallBack:
            break;
        }
    }
    return CopyBuffered(in, out, destination, source, observer);
}
