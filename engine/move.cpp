#include "engine/move.h"

#include "engine/batch.h"
#include "engine/copy.h"
#include "engine/remove.h"

#include "fs/kernel.h"
#include "fs/paths.h"

#include <sys/stat.h>

#include <cerrno>
#include <memory>
#include <string>
#include <unordered_map>

namespace {

// An entry as the copy of a move read it.
struct Copied {
    dev_t device;
    ino_t inode;
    off_t size;
    struct timespec modified;
};

// What a move across file systems copied, by path below the source's
// directory.
using CopiedEntries = std::unordered_map<std::string, Copied>;

// Whether the entry whose own status st is is still the one copied as path:
// the same device and inode, and but for a directory (whose entries are
// asked about one by one) the same size and modification time.
bool StillAsCopied(const CopiedEntries& copied, const std::string& path, const struct stat& st) {
    auto found = copied.find(path);
    if (found == copied.end())
        return false;
    const Copied& c = found->second;
    if (c.device != st.st_dev || c.inode != st.st_ino)
        return false;
    return S_ISDIR(st.st_mode) || (c.size == st.st_size && c.modified.tv_sec == st.st_mtim.tv_sec &&
                                   c.modified.tv_nsec == st.st_mtim.tv_nsec);
}

// Removes the source of a move whose copy is complete: only what is still as
// it was copied, so that an entry that appeared or changed meanwhile is not
// lost. The first entry left is the failure, FailureKind::SourceLeft.
Failure RemoveCopied(const std::string& sourceDirectory, const std::string& name,
                     const CopiedEntries& copied) {
    std::string left;
    Failure failure =
        RemoveTree(sourceDirectory, name, Observer(), Removal::AsItIs,
                   [&](const std::string& path, const struct stat& st) {
                       if (StillAsCopied(copied, path, st))
                           return true;
                       if (left.empty())
                           left = path == EntryName(name) ? sourceDirectory + "/" + name : path;
                       return false;
                   });
    // The walk stops at a failure: what was left before it came first.
    if (!left.empty())
        return Fail(FailureKind::SourceLeft, left);
    if (Failed(failure))
        failure.kind = FailureKind::SourceLeft;
    return failure;
}

// The observer of a move's copy: the caller's, and what was copied kept.
Observer Recording(const Observer& observer, const std::shared_ptr<CopiedEntries>& copied) {
    Observer recording = observer;
    recording.entryCopied = [observer, copied](const std::string& path, const struct stat& st) {
        (*copied)[path] = {st.st_dev, st.st_ino, st.st_size, st.st_mtim};
        if (observer.entryCopied)
            observer.entryCopied(path, st);
    };
    return recording;
}

// Moves as MoveTree does; the copy across file systems goes into group when
// there is one, and otherwise is planned and published on its own.
Failure Move(const std::string& destinationDirectory, const std::string& sourceDirectory,
             const std::string& name, const Observer& observer, Planned planned,
             PublishGroup* group) {
    std::string destination, source;
    if (Failure taken = CheckNameFree(destinationDirectory, name, destination); Failed(taken))
        return taken;
    struct stat st;
    if (!JoinPath(source, sourceDirectory, name))
        return Fail(FailureKind::PathTooLong, sourceDirectory, name);
    if (lstat(EntryName(source).c_str(), &st) != 0)
        return Fail(FailureKind::Status, source, "", errno);
    if (RenameWithoutReplacing(source.c_str(), destination.c_str()) == 0) {
        // Moved; on FAT the new entry is whole on the card only once the file
        // system is flushed.
        if (FlushRename(destinationDirectory.c_str()) != 0)
            return Fail(FailureKind::MovedUnconfirmed, destination, "", errno);
        return {};
    }
    if (errno == EEXIST || errno == ENOTEMPTY)
        return Fail(FailureKind::Exists, destination, "", errno);
    if (errno != EXDEV)
        return Fail(FailureKind::Rename, source, destination, errno);
    auto copied = std::make_shared<CopiedEntries>();
    // The copy is complete and flushed: only then may the source go. Once it
    // has begun to go, the removal is not stopped halfway.
    auto removal = [sourceDirectory, name, copied] {
        return RemoveCopied(sourceDirectory, name, *copied);
    };
    if (group)
        return CopyInto(*group, sourceDirectory, name, Recording(observer, copied), removal);
    Failure failure =
        planned == Planned::Yes
            ? CopyPlanned(destinationDirectory, sourceDirectory, name, Recording(observer, copied))
            : CopyTree(destinationDirectory, sourceDirectory, name, Recording(observer, copied));
    return Failed(failure) ? failure : removal();
}

} // namespace

Failure MoveTree(const std::string& destinationDirectory, const std::string& sourceDirectory,
                 const std::string& name, const Observer& observer, Planned planned) {
    return Move(destinationDirectory, sourceDirectory, name, observer, planned, nullptr);
}

Failure MoveInto(PublishGroup& group, const std::string& sourceDirectory, const std::string& name,
                 const Observer& observer) {
    return Move(group.directory(), sourceDirectory, name, observer, Planned::Yes, &group);
}
