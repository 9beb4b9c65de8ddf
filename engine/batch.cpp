/*
 * Joins names to a destination directory and tests whether an entry is already there, ending at
 * the first failure.
 */
#include "engine/batch.h"

#include "fs/paths.h"

#include <sys/stat.h>

Failure CheckNameFree(const std::string& destinationDirectory, const std::string& name,
                      std::string& destination) {
    if (!JoinPath(destination, destinationDirectory, name))
        return Fail(FailureKind::PathTooLong, destinationDirectory, name);
    struct stat st;
    // lstat does not follow links, so a dangling symbolic link counts as taken too.
    if (lstat(EntryName(destination).c_str(), &st) == 0)
        return Fail(FailureKind::Exists, destination);
    return {};
}

Failure CheckNamesFree(const std::string& destinationDirectory,
                       const std::vector<std::string>& names) {
    std::string destination;
    // An empty list passes, as no name is tested.
    for (const std::string& name : names)
        if (Failure taken = CheckNameFree(destinationDirectory, name, destination); Failed(taken))
            return taken;
    return {};
}
