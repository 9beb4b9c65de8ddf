#include "engine/remove.h"

#include "fs/listing.h"
#include "fs/paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

Failure RemoveTree(const std::string& directory, const std::string& name,
                   const Observer& observer) {
    if (!GoOn(observer))
        return Fail(FailureKind::Stopped, directory);
    std::string path;
    if (!JoinPath(path, directory, name))
        return Fail(FailureKind::PathTooLong, directory, name);
    // Classified with lstat, on the path that is removed too: a symbolic link
    // is removed as a link, whatever it points to.
    std::string target = StatusPath(path);
    struct stat st;
    if (lstat(target.c_str(), &st) != 0)
        return Fail(FailureKind::Status, path, "", errno);
    if (S_ISDIR(st.st_mode)) {
        EntryList entries;
        if (int error = ListDirectory(path, entries))
            return Fail(FailureKind::List, path, "", error);
        for (size_t i = 0; i < entries.size(); i++) {
            if (strcmp(entries[i], "../") == 0)
                continue;
            Failure failure = RemoveTree(path, entries[i], observer);
            if (Failed(failure))
                return failure;
        }
        if (rmdir(target.c_str()) != 0)
            return Fail(FailureKind::RemoveDirectory, path, "", errno);
        return {};
    }
    if (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode)) {
        if (unlink(target.c_str()) != 0)
            return Fail(FailureKind::Unlink, path, "", errno);
        return {};
    }
    return Fail(FailureKind::UnknownType, path);
}
