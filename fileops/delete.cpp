#include "fileops/delete.h"

#include "app/listing.h"
#include "dialogs/message.h"
#include "fileops/paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

int DeleteEntry(const std::string& directory, const std::string& name) {
    std::string path;
    if (!JoinPath(path, directory, name))
        return 0;
    // Classified with lstat, on the path that is removed too: a symbolic link
    // is removed as a link, whatever it points to.
    std::string target = StatusPath(path);
    struct stat st;
    if (lstat(target.c_str(), &st) != 0) {
        ReportStatusFailure(path);
        return 0;
    }
    if (S_ISDIR(st.st_mode)) {
        int count = CountEntries(path);
        EntryList entries;
        ListDirectory(path, entries);
        count = std::min(count, static_cast<int>(entries.size()));
        for (int i = 0; i < count; i++)
            if (entries[i] != "../" && !DeleteEntry(path, entries[i]))
                return 0;
        if (rmdir(target.c_str()) != 0) {
            ShowError("rmdir() failed");
            return 0;
        }
        return 1;
    }
    if (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode)) {
        if (unlink(target.c_str()) != 0) {
            ShowError("unlink() failed");
            return 0;
        }
        return 1;
    }
    ShowError("unknown file type");
    return 0;
}
