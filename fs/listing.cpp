#include "fs/listing.h"

#include "fs/kernel.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

namespace {

struct DirClose {
    void operator()(DIR* d) const { closedir(d); }
};
using Dir = std::unique_ptr<DIR, DirClose>;

int ListOpenDirectory(DIR* dir, EntryList& list);

} // namespace

bool ListsAsDirectory(DIR* dir, const dirent* entry) {
    if (entry->d_type == DT_DIR)
        return true;
    if (entry->d_type != DT_UNKNOWN)
        return false;
    struct stat st;
    return fstatat(dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
}

namespace {

// Reads the stream to its end.
int ListOpenDirectory(DIR* dir, EntryList& list) {
    EntryList read;
    std::vector<uint32_t> files;
    for (;;) {
        // readdir tells its end from a failure only by errno.
        errno = 0;
        const dirent* entry = readdir(dir);
        if (!entry) {
            if (errno != 0)
                return errno;
            break;
        }
        const char* name = entry->d_name;
        if (name[0] == '.' && name[1] == '\0')
            continue;
        bool directory = ListsAsDirectory(dir, entry);
        size_t length = strlen(name);
        size_t at = read.names.size();
        size_t end = at + length + (directory ? 2 : 1);
        if (end > UINT32_MAX)
            return EOVERFLOW;
        read.names.resize(end);
        char* slot = read.names.data() + at;
        memcpy(slot, name, length);
        if (directory)
            slot[length++] = '/';
        slot[length] = '\0';
        (directory ? read.offsets : files).push_back(static_cast<uint32_t>(at));
    }

    const char* base = read.names.data();
    auto before = [base](uint32_t a, uint32_t b) { return strcmp(base + a, base + b) < 0; };
    std::sort(read.offsets.begin(), read.offsets.end(), before);
    std::sort(files.begin(), files.end(), before);
    read.offsets.insert(read.offsets.end(), files.begin(), files.end());
    list = std::move(read);
    return 0;
}

} // namespace

int ListDirectory(const std::string& path, EntryList& list) {
    Dir dir(opendir(path.c_str()));
    if (!dir)
        return errno;
    return ListOpenDirectory(dir.get(), list);
}

int ListDirectoryAt(int fd, EntryList& list) {
    int listed = fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (listed < 0)
        return errno;
    Dir dir(OpenDirectoryStream(listed));
    if (!dir) {
        int error = errno;
        close(listed);
        return error;
    }
    return ListOpenDirectory(dir.get(), list);
}
