#pragma once

#include <string>

// A tmpfs of the given size ("256k") mounted on a fresh directory under /tmp
// for as long as the object lives, then unmounted and the directory removed.
// Mounting needs root; Mounted() tells whether it worked.
class ScopedTmpfs {
  public:
    explicit ScopedTmpfs(const char* size);
    ~ScopedTmpfs();
    ScopedTmpfs(const ScopedTmpfs&) = delete;
    ScopedTmpfs& operator=(const ScopedTmpfs&) = delete;

    bool Mounted() const { return mounted_; }
    const std::string& Path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

  private:
    std::string path_;
    bool mounted_ = false;
};

// Writes a file at path until the file system is full.
void FillUp(const std::string& path);
