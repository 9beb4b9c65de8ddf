#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

// A fresh directory under /tmp, removed with everything in it at the end.
class ScratchDir {
  public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::string& Path() const { return path_; }
    // Path of a name inside the directory.
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

    // Create a file with the given contents, a directory (with parents), or a
    // symbolic link, each at a path relative to the directory.
    void File(const std::string& name, const std::string& contents = "") const;
    void Dir(const std::string& name) const;
    void Link(const std::string& target, const std::string& name) const;

  private:
    std::string path_;
    pid_t owner_; // the process that made it, and alone removes it
};

// The whole contents of a file, or an empty text when it cannot be read.
std::string ReadFile(const std::string& path);
bool Exists(const std::string& path);

// size bytes of a pattern that differs with the seed and repeats no block.
std::string PatternBytes(size_t size, unsigned seed);

// The names in a directory, "." and ".." left out, in byte order; none when
// it cannot be read.
std::vector<std::string> NamesIn(const std::string& path);
