#include "fileops/move.h"

#include "app/format.h"
#include "app/listing.h"
#include "dialogs/message.h"
#include "fileops/kernel.h"
#include "fileops/paths.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>

namespace {

void ReportExisting(const std::string& destination) {
    ShowPathError(Format(PathMax, "%s already exists", destination.c_str()).c_str());
}

} // namespace

int MoveEntry(const std::string& destinationDirectory, const std::string& sourceDirectory,
              const std::string& name) {
    std::string destination, source;
    if (!JoinPath(destination, destinationDirectory, name))
        return 0;
    // A dangling symbolic link is a name that exists.
    struct stat st;
    if (lstat(StatusPath(destination).c_str(), &st) == 0) {
        ReportExisting(destination);
        return 0;
    }
    if (!JoinPath(source, sourceDirectory, name))
        return 0;
    if (lstat(StatusPath(source).c_str(), &st) != 0) {
        ReportStatusFailure(source);
        return 0;
    }
    if (RenameWithoutReplacing(source.c_str(), destination.c_str()) != 0) {
        if (errno == EEXIST || errno == ENOTEMPTY)
            ReportExisting(destination);
        else
            ShowError("rename() failed");
        return 0;
    }
    return 1;
}
