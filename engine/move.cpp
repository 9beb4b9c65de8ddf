#include "engine/move.h"

#include "engine/batch.h"
#include "engine/copy.h"
#include "engine/remove.h"

#include "fs/kernel.h"
#include "fs/paths.h"

#include <sys/stat.h>

#include <cerrno>

Failure MoveTree(const std::string& destinationDirectory, const std::string& sourceDirectory,
                 const std::string& name, const Observer& observer) {
    std::string destination, source;
    if (Failure taken = CheckNameFree(destinationDirectory, name, destination); Failed(taken))
        return taken;
    struct stat st;
    if (!JoinPath(source, sourceDirectory, name))
        return Fail(FailureKind::PathTooLong, sourceDirectory, name);
    if (lstat(StatusPath(source).c_str(), &st) != 0)
        return Fail(FailureKind::Status, source, "", errno);
    if (RenameWithoutReplacing(source.c_str(), destination.c_str()) != 0) {
        if (errno == EEXIST || errno == ENOTEMPTY)
            return Fail(FailureKind::Exists, destination, "", errno);
        if (errno != EXDEV)
            return Fail(FailureKind::Rename, source, destination, errno);
        if (Failure failure = CopyTree(destinationDirectory, sourceDirectory, name, observer);
            Failed(failure))
            return failure;
        // The copy is complete and flushed: only now may the source go. Once
        // it has begun to go, the removal is not stopped halfway.
        Failure failure = RemoveTree(sourceDirectory, name, Observer());
        if (Failed(failure))
            failure.kind = FailureKind::SourceLeft;
        return failure;
    }
    // Moved; on FAT the new entry is whole on the card only once the file
    // system is flushed.
    if (FlushRename(destinationDirectory.c_str()) != 0)
        return Fail(FailureKind::MovedUnconfirmed, destination, "", errno);
    return {};
}
