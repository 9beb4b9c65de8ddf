/*
 * Gives tests a small file system of their own that can be filled up; a failed mount leaves a
 * plain directory and mounted_ false.
 */
#include "support/tmpfs.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>
#include <string>

ScopedTmpfs::ScopedTmpfs(const char* size) {
    char name[] = "/tmp/travok-tmpfs-XXXXXX";
    if (!mkdtemp(name))
        throw std::runtime_error("mkdtemp failed");
    path_ = name;
    std::string options = std::string("size=") + size + ",mode=0777";
    mounted_ = mount("tmpfs", name, "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0;
}

// A busy mount refuses umount, so it is detached instead, which lets rmdir remove the directory.
ScopedTmpfs::~ScopedTmpfs() {
    if (mounted_ && umount(path_.c_str()) != 0)
        umount2(path_.c_str(), MNT_DETACH);
    rmdir(path_.c_str());
}

void FillUp(const std::string& path) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        throw std::runtime_error("cannot create " + path);
    static const char block[4096] = {};
    // A short write counts as progress; the loop ends on an error or zero.
    while (write(fd, block, sizeof block) > 0) {
    }
    // What is left may be less than a block.
    while (write(fd, block, 1) > 0) {
    }
    close(fd);
}
