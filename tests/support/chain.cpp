/*
 * Builds and measures a chain of directories one level at a time, holding a descriptor for the
 * current level and opening the next relative to it, so no path grows with the depth.
 */
#include "support/chain.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

void MakeChain(const std::string& root, int levels, const std::string& name) {
    int at = open(root.c_str(), O_RDONLY | O_DIRECTORY);
    for (int i = 0; i < levels; i++) {
        mkdirat(at, name.c_str(), 0755);
        int next = openat(at, name.c_str(), O_RDONLY | O_DIRECTORY);
        close(at);
        at = next;
    }
    close(openat(at, "leaf", O_CREAT | O_WRONLY, 0644));
    close(at);
}

int ChainDepth(const std::string& root, const std::string& name) {
    int at = open(root.c_str(), O_RDONLY | O_DIRECTORY);
    int depth = 0;
    while (at >= 0) {
        struct stat st;
        if (fstatat(at, "leaf", &st, 0) == 0 && S_ISREG(st.st_mode)) {
            close(at);
            return depth;
        }
        // When name cannot be opened, next is -1, which ends the loop and gives -1. With
        // root/name/name/leaf the answer is 2.
        int next = openat(at, name.c_str(), O_RDONLY | O_DIRECTORY);
        close(at);
        at = next;
        depth++;
    }
    return -1;
}
