#include "fs/listing.h"

#include "support/entries.h"
#include "support/scratch_dir.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>

namespace {

TEST(ListDirectory, DirectoriesFirstThenFilesEachInByteOrder) {
    ScratchDir dir;
    for (const char* d : {"a", "a-b", "a.b", "a0", "#tag", "Zeta"})
        dir.Dir(d);
    for (const char* f : {"b", "B", "aa", "_x", ".hidden"})
        dir.File(f);
    dir.Link("a", "link-to-dir");
    dir.Link("missing", "dangling");

    EntryList list;
    ASSERT_EQ(ListDirectory(dir.Path(), list), 0);
    EXPECT_EQ(NamesOf(list),
              (EntryNames{"#tag/", "../", "Zeta/", "a-b/", "a.b/", "a/", "a0/", ".hidden", "B",
                          "_x", "aa", "b", "dangling", "link-to-dir"}));
}

TEST(ListDirectory, AnEntryOfUnknownTypeIsADirectoryOnlyWhenItIsOne) {
    ScratchDir dir;
    dir.Dir("sub");
    dir.File("file");
    dir.Link("sub", "link-to-sub");
    DIR* d = opendir(dir.Path().c_str());
    ASSERT_NE(d, nullptr);
    int seen = 0;
    while (dirent* entry = readdir(d)) {
        std::string name = entry->d_name;
        if (name != "sub" && name != "file" && name != "link-to-sub")
            continue;
        // As a file system that reports no types would give it.
        dirent unknown = *entry;
        unknown.d_type = DT_UNKNOWN;
        EXPECT_EQ(ListsAsDirectory(d, &unknown), name == "sub") << name;
        EXPECT_EQ(ListsAsDirectory(d, entry), name == "sub") << name;
        seen++;
    }
    closedir(d);
    EXPECT_EQ(seen, 3);
}

TEST(ListDirectory, KeepsTheLongestDirectoryNameWithItsSlash) {
    ScratchDir dir;
    std::string name(255, 'd');
    dir.Dir(name);
    EntryList list;
    ASSERT_EQ(ListDirectory(dir.Path(), list), 0);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[1], name + "/");
}

// Far past the 249 of each kind that once ended the program, in the same order.
TEST(ListDirectory, ListsADirectoryOfAnySizeInFull) {
    ScratchDir dir;
    EntryNames directories = {"../"}, files;
    for (int i = 0; i < 600; i++) {
        std::string n = std::to_string(i * 7919 % 600);
        dir.Dir("d" + n);
        directories.push_back("d" + n + "/");
    }
    for (int i = 0; i < 3000; i++) {
        std::string n = std::to_string(i * 7919 % 3000);
        dir.File("f" + n);
        files.push_back("f" + n);
    }
    std::sort(directories.begin(), directories.end());
    std::sort(files.begin(), files.end());
    directories.insert(directories.end(), files.begin(), files.end());

    EntryList list;
    ASSERT_EQ(ListDirectory(dir.Path(), list), 0);
    EXPECT_EQ(NamesOf(list), directories);
}

TEST(ListDirectory, ReturnsWhyADirectoryCannotBeListedAndKeepsTheList) {
    ScratchDir dir, shown;
    dir.File("file");
    shown.File("kept");
    EntryList list;
    ASSERT_EQ(ListDirectory(shown.Path(), list), 0);
    struct Case {
        std::string path;
        int error;
    } cases[] = {
        {"/nonexistent/dir", ENOENT},
        {dir / "file", ENOTDIR},
        {dir / std::string(300, 'n'), ENAMETOOLONG},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ListDirectory(c.path, list), c.error) << c.path;
        EXPECT_EQ(NamesOf(list), (EntryNames{"../", "kept"})) << c.path;
    }
}

} // namespace
