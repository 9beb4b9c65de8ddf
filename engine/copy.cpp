// Copying moves each 1 MiB block with the kernel's in-kernel copy where the
// file systems allow it and with buffered reads and writes where they do not.
// The kernel path needs no buffer; the buffered one takes over for the rest of
// the file at the first block the kernel does not move, whatever the reason,
// and so is the one that tells a failed read from a failed write.

#include "engine/copy.h"

#include "engine/remove.h"
#include "engine/space.h"
#include "engine/walk.h"
#include "fs/kernel.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace {

struct FileClose {
    void operator()(FILE* f) const { fclose(f); }
};
using File = std::unique_ptr<FILE, FileClose>;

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

// Copies the bytes of the regular file from/sourceName into the new file
// into/name; the paths name them in failures and to the observer.
Failure CopyFileAt(int into, const char* name, int from, const char* sourceName,
                   const std::string& destination, const std::string& source,
                   const Observer& observer) {
    // Not blocking in open: a FIFO put in the file's place is refused below.
    Fd in(openat(from, sourceName, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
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
    Fd out(openat(into, name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666));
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

// The source is opened as stat sees it, following a symbolic link, so a link
// is copied as what it names; what the copy makes is never followed.
constexpr int SourceFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
constexpr int MadeFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

Failure WalkFailure(const std::string& path, int error) {
    return Fail(FailureKind::Walk, path, "", error);
}

// A FIFO, a socket or a device node is made anew, of the same type and mode.
int MakeNode(int into, const char* name, const struct stat& st) {
    return mknodat(into, name, st.st_mode & (S_IFMT | 07777), st.st_rdev);
}

// The walk below the selected directory, made already as into/top: sources
// and made are the levels of the source and of the copy, side by side.
Failure CopyBelow(int into, int from, const std::string& top, const std::string& madeTop,
                  const std::string& destinationDirectory, const std::string& sourceDirectory,
                  const Observer& observer) {
    Levels sources, made;
    if (int error = EnterLevel(sources, from, top, SourceFlags, true))
        return WalkFailure(top, error);
    if (int error = EnterLevel(made, into, madeTop, MadeFlags, false))
        return WalkFailure(top, error);
    while (!sources.empty()) {
        Level& here = sources.back();
        if (here.next >= here.entries.size()) {
            if (sources.size() > 1) {
                size_t parent = sources.size() - 2;
                int error = ReopenLevel(sources, parent, from, SourceFlags);
                if (error == 0)
                    error = ReopenLevel(made, parent, into, MadeFlags);
                if (error != 0)
                    return WalkFailure(LevelPath(sources, parent + 1), error);
            }
            sources.pop_back();
            made.pop_back();
            continue;
        }
        const char* entry = here.entries[here.next++];
        if (strcmp(entry, "../") == 0)
            continue;
        if (!GoOn(observer))
            return Fail(FailureKind::Stopped, sourceDirectory);
        std::string child = WithoutSlash(entry);
        int at = here.fd.get(), to = made.back().fd.get();
        struct stat st;
        if (fstatat(to, child.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
            return WalkFailure(PathBelow(sources, child), EEXIST);
        if (fstatat(at, child.c_str(), &st, 0) != 0)
            return WalkFailure(PathBelow(sources, child), errno);
        if (S_ISDIR(st.st_mode)) {
            for (size_t k = 0; k < sources.size(); k++)
                if (sources[k].device == st.st_dev && sources[k].inode == st.st_ino)
                    return Fail(FailureKind::LeadsBack,
                                sourceDirectory + "/" + PathBelow(sources, child),
                                sourceDirectory + "/" + LevelPath(sources, k + 1));
            // Only a directory reached through a symbolic link can hold the
            // place the copy goes to; the selected one was checked before.
            if (!IsDirectoryEntry(entry) && IsAncestorOrSelf(st, destinationDirectory))
                return Fail(FailureKind::IntoItself,
                            sourceDirectory + "/" + PathBelow(sources, child),
                            destinationDirectory + "/" + LevelPath(sources, sources.size()));
            if (mkdirat(to, child.c_str(), 0775) != 0)
                return WalkFailure(PathBelow(sources, child), errno);
            int error = EnterLevel(sources, at, child, SourceFlags, true);
            if (error == 0 && (error = EnterLevel(made, to, child, MadeFlags, false)) != 0)
                sources.pop_back();
            if (error != 0)
                return WalkFailure(PathBelow(sources, child), error);
            continue;
        }
        if (S_ISREG(st.st_mode)) {
            std::string path = PathBelow(sources, child);
            Failure failure =
                CopyFileAt(to, child.c_str(), at, child.c_str(), destinationDirectory + "/" + path,
                           sourceDirectory + "/" + path, observer);
            if (failure.kind == FailureKind::Stopped || failure.kind == FailureKind::UnknownType)
                return failure;
            if (Failed(failure))
                return WalkFailure(path, failure.error);
            continue;
        }
        if (MakeNode(to, child.c_str(), st) != 0)
            return WalkFailure(PathBelow(sources, child), errno);
    }
    return {};
}

// Flushes the complete entry into/partial, gives it its final name without
// replacing anything, and flushes the directory that holds it.
// A descriptor to flush through: the destination directory read-only, which
// also lets its entries be flushed; or, where it may be written and searched
// but not read, the new entry itself when it is a file or a directory that
// can be opened without side effects. Empty when neither can be had.
Fd FlushHandle(int into, const std::string& partial, bool& isDirectory) {
    Fd at(openat(into, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    isDirectory = static_cast<bool>(at);
    if (!at) {
        struct stat st;
        if (fstatat(into, partial.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            (S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)))
            at = Fd(openat(into, partial.c_str(), O_RDONLY | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC));
    }
    return at;
}

// Flushes the complete entry into/partial, gives it its final name without
// replacing anything, and flushes the directory that holds it (where the
// directory cannot be read, the whole file system once more).
Failure Publish(int into, const std::string& partial, const std::string& top,
                const std::string& destinationDirectory, const std::string& destination,
                bool directory) {
    bool isDirectory = false;
    Fd at = FlushHandle(into, partial, isDirectory);
    auto flush = [&] { return at ? FlushFileSystem(at.get()) : (sync(), 0); };
    if (flush() != 0)
        return Fail(FailureKind::Write, destination, "", errno);
    std::string from = destinationDirectory + "/" + partial;
    std::string to = destinationDirectory + "/" + top;
    if (RenameWithoutReplacing(from.c_str(), to.c_str()) != 0)
        return Fail(directory ? FailureKind::CreateDirectory : FailureKind::Create, destination, "",
                    errno);
    if ((isDirectory ? FlushDirectory(at.get()) : flush()) != 0)
        return Fail(FailureKind::Write, destination, "", errno);
    return {};
}

// Makes the top entry of the copy, of the source's type, as into/partial and
// copies into it.
Failure CopyTop(int into, int from, const std::string& top, const std::string& partial,
                const struct stat& st, const std::string& destinationDirectory,
                const std::string& sourceDirectory, const std::string& destination,
                const std::string& source, const Observer& observer) {
    if (S_ISREG(st.st_mode))
        return CopyFileAt(into, partial.c_str(), from, top.c_str(), destination, source, observer);
    if (!S_ISDIR(st.st_mode)) {
        if (MakeNode(into, partial.c_str(), st) != 0)
            return WalkFailure(top, errno);
        return {};
    }
    if (IsAncestorOrSelf(st, destinationDirectory))
        return Fail(FailureKind::IntoItself, source, destinationDirectory);
    if (mkdirat(into, partial.c_str(), 0775) != 0)
        return Fail(FailureKind::CreateDirectory, destination, "", errno);
    return CopyBelow(into, from, top, partial, destinationDirectory, sourceDirectory, observer);
}

bool IsThere(int at, const std::string& name) {
    struct stat st;
    return fstatat(at, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

} // namespace

std::string PartialName(const std::string& name) {
    std::string partial = "." + name + ".partial";
    if (partial.size() <= NAME_MAX)
        return partial;
    uint64_t hash = 14695981039346656037ull; // FNV-1a
    for (unsigned char c : name) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    char digits[17];
    snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(hash));
    return std::string(".partial-") + digits;
}

Failure CopyTree(const std::string& destinationDirectory, const std::string& sourceDirectory,
                 const std::string& name, const Observer& observer) {
    if (!GoOn(observer))
        return Fail(FailureKind::Stopped, sourceDirectory);
    // The panes' directories are only passed through: like a path, a
    // descriptor of O_PATH needs no right to read them.
    Fd from(open(sourceDirectory.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!from)
        return WalkFailure(sourceDirectory, errno);
    Fd into(open(destinationDirectory.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!into)
        return WalkFailure(destinationDirectory, errno);
    std::string destination = destinationDirectory + "/" + name;
    std::string source = sourceDirectory + "/" + name;
    std::string top = WithoutSlash(name);
    struct stat st;
    if (IsThere(into.get(), top))
        return Fail(FailureKind::Exists, destination);
    if (fstatat(from.get(), top.c_str(), &st, 0) != 0)
        return Fail(FailureKind::Status, source, "", errno);

    // What a copy cut off by a kill or a power cut left goes first.
    std::string partial = PartialName(top);
    if (IsThere(into.get(), partial)) {
        Failure failure = RemoveTree(destinationDirectory, partial, Observer());
        if (Failed(failure))
            return failure;
    }
    // Nothing is written before the whole copy is known to fit.
    if (Failure failure = CheckSpace(into.get(), from.get(), top, st, observer); Failed(failure))
        return failure;
    Failure failure = CopyTop(into.get(), from.get(), top, partial, st, destinationDirectory,
                              sourceDirectory, destination, source, observer);
    if (!Failed(failure))
        failure = Publish(into.get(), partial, top, destinationDirectory, destination,
                          S_ISDIR(st.st_mode));
    if (!Failed(failure))
        return {};
    // Nothing is left under any name.
    if (IsThere(into.get(), partial))
        RemoveTree(destinationDirectory, partial, Observer());
    return failure;
}

Failure CopyFileData(const std::string& destination, const std::string& source,
                     const Observer& observer) {
    return CopyFileAt(AT_FDCWD, destination.c_str(), AT_FDCWD, source.c_str(), destination, source,
                      observer);
}
