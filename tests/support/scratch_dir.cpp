/*
 * Builds a temporary tree for tests and reads files and directories back for comparison. The
 * constructor makes the root and notes the process id; File, Dir and Link join relative names to
 * that root. The destructor walks the tree twice, first to restore directory modes, then to
 * delete.
 */
#include "support/scratch_dir.h"

#include <dirent.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace {

int RemoveOne(const char* path, const struct stat*, int type, struct FTW*) {
    // FTW_DP marks a directory whose contents were already visited, so rmdir can find it empty.
    if (type == FTW_DP)
        rmdir(path);
    else
        unlink(path);
    // Zero keeps the walk going even after a failed removal.
    return 0;
}

int OpenUp(const char* path, const struct stat*, int type, struct FTW*) {
    if (type == FTW_D || type == FTW_DNR)
        chmod(path, 0700);
    return 0;
}

} // namespace

ScratchDir::ScratchDir() {
    char name[] = "/tmp/travok-test-XXXXXX";
    if (!mkdtemp(name))
        throw std::runtime_error("mkdtemp failed");
    path_ = name;
    owner_ = getpid();
}

ScratchDir::~ScratchDir() {
    // A forked child that ends the program (a death test's) leaves the
    // folders of the process it came from alone.
    if (getpid() != owner_)
        return;
    // Tests may leave read-only directories behind; open them up first.
    nftw(path_.c_str(), OpenUp, 16, FTW_PHYS);
    // FTW_DEPTH visits contents before their directory; FTW_PHYS removes links themselves without
    // following them to targets outside.
    nftw(path_.c_str(), RemoveOne, 16, FTW_DEPTH | FTW_PHYS);
}

void ScratchDir::File(const std::string& name, const std::string& contents) const {
    std::ofstream out(*this / name, std::ios::binary);
    out << contents;
    if (!out)
        throw std::runtime_error("cannot write " + name);
}

void ScratchDir::Dir(const std::string& name) const {
    std::string path = *this / name;
    // Makes one level per slash after the root, then the whole path at npos: "a/b" makes "a", then
    // "a/b". Levels that exist already just make mkdir fail, which is ignored.
    for (size_t at = path_.size() + 1; at != std::string::npos;) {
        at = path.find('/', at + 1);
        mkdir(path.substr(0, at).c_str(), 0755);
    }
}

void ScratchDir::Link(const std::string& target, const std::string& name) const {
    if (symlink(target.c_str(), (*this / name).c_str()) != 0)
        throw std::runtime_error("cannot link " + name);
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool Exists(const std::string& path) {
    struct stat st;
    // lstat does not follow links, so a dangling link exists too.
    return lstat(path.c_str(), &st) == 0;
}

std::string PatternBytes(size_t size, unsigned seed) {
    std::string bytes(size, '\0');
    // i * 131 alone repeats every 256 bytes; i / 4093 shifts the pattern, so with seed 0 byte 0 is
    // 0 but byte 4096 is 1.
    for (size_t i = 0; i < size; i++)
        bytes[i] = static_cast<char>((i * 131 + seed * 7 + i / 4093) & 0xFF);
    return bytes;
}

std::vector<std::string> NamesIn(const std::string& path) {
    std::vector<std::string> names;
    if (DIR* d = opendir(path.c_str())) {
        while (dirent* e = readdir(d))
            if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0)
                names.push_back(e->d_name);
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}
