#include "fs/listing.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

struct DirClose {
    void operator()(DIR* d) const { closedir(d); }
};
using Dir = std::unique_ptr<DIR, DirClose>;

} // namespace

bool ListsAsDirectory(DIR* dir, const dirent* entry) {
    if (entry->d_type == DT_DIR)
        return true;
    if (entry->d_type != DT_UNKNOWN)
        return false;
    struct stat st;
    return fstatat(dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
}

int CountEntries(const std::string& path) {
    Dir dir(opendir(path.c_str()));
    if (!dir) {
        printf("cannot open dir %s\n", path.c_str());
        exit(1);
    }
    int count = 0;
    while (const dirent* entry = readdir(dir.get()))
        if (strcmp(entry->d_name, ".") != 0)
            count++;
    return count;
}

void ListDirectory(const std::string& path, EntryList& list) {
    Dir dir(opendir(path.c_str()));
    if (!dir) {
        printf("error: cannot open dir %s\n", path.c_str());
        exit(1);
    }
    EntryList directories, files;
    while (const dirent* entry = readdir(dir.get())) {
        if (strcmp(entry->d_name, ".") == 0)
            continue;
        if (ListsAsDirectory(dir.get(), entry)) {
            directories.push_back(std::string(entry->d_name) + "/");
            if (static_cast<int>(directories.size()) > MaxDirectories) {
                puts("error: too many subdirs");
                exit(1);
            }
        } else {
            files.push_back(entry->d_name);
            if (static_cast<int>(files.size()) > MaxFiles) {
                puts("error: too many files");
                exit(1);
            }
        }
    }
    dir.reset();

    // std::string compares its bytes as unsigned char, the order of strcmp.
    std::sort(directories.begin(), directories.end());
    std::sort(files.begin(), files.end());
    list = std::move(directories);
    list.insert(list.end(), files.begin(), files.end());
}
