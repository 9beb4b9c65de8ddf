/*
 * Joins and takes apart paths as plain text, without asking the file system.
 */
#include "fs/paths.h"

#include "fs/listing.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

bool JoinPath(std::string& path, const std::string& directory, const std::string& name) {
    // Parts of 2046 bytes together still fit; 2047 are refused and path stays as it was.
    if (directory.size() + name.size() + 2 > static_cast<size_t>(PathMax))
        return false;
    path = directory + "/" + name;
    return true;
}

std::string EntryName(const std::string& path) {
    size_t end = path.size();
    // Stops at one character, so "/" stays "/".
    while (end > 1 && path[end - 1] == '/')
        end--;
    return path.substr(0, end);
}

std::string EntryName(const char* path) {
    size_t end = strlen(path);
    while (end > 1 && path[end - 1] == '/')
        end--;
    return std::string(path, end);
}

void BaseName(char* buffer, const char* path, size_t size) {
    const char* end = path + strlen(path);
    // Unlike EntryName this may trim everything: "/a/b/" gives "b", but "/" gives an empty name.
    while (end > path && end[-1] == '/')
        end--;
    const char* start = end;
    while (start > path && start[-1] != '/')
        start--;
    size_t length = static_cast<size_t>(end - start);
    if (length > size - 1) {
        puts("error: BaseName() buffer full");
        exit(1);
    }
    memcpy(buffer, start, length);
    buffer[length] = '\0';
}
