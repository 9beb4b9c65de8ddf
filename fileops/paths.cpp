/*
 * Joins paths within PathMax, strips trailing slashes and words status errors.
 */
#include "fileops/paths.h"

#include "app/format.h"
#include "app/listing.h"
#include "dialogs/message.h"

#include <cerrno>

int JoinPath(std::string& path, const std::string& directory, const std::string& name) {
    // On refusal path keeps its old value.
    if (directory.size() + name.size() + 2 > static_cast<size_t>(PathMax)) {
        ShowError("path too long");
        return 0;
    }
    path = directory + "/" + name;
    return 1;
}

std::string StatusPath(const std::string& path) {
    size_t end = path.size();
    // Stopping at one character keeps the root "/" whole; "a//" becomes "a".
    while (end > 1 && path[end - 1] == '/')
        end--;
    return path.substr(0, end);
}

void ReportStatusFailure(const std::string& path) {
    // Call this straight after the failed call, before errno changes.
    if (errno == ENOENT || errno == ENOTDIR)
        ShowPathError(Format(PathMax, "can't find %s", path.c_str()).c_str());
    else
        ShowPathError(Format(PathMax, "can't read %s", path.c_str()).c_str());
}
