#include "engine/batch.h"

#include "fs/paths.h"

#include <sys/stat.h>

Failure CheckNamesFree(const std::string& destinationDirectory,
                       const std::vector<std::string>& names) {
    for (const std::string& name : names) {
        std::string destination;
        if (!JoinPath(destination, destinationDirectory, name))
            return Fail(FailureKind::PathTooLong, destinationDirectory, name);
        struct stat st;
        if (lstat(StatusPath(destination).c_str(), &st) == 0)
            return Fail(FailureKind::Exists, destination);
    }
    return {};
}
