#include "fs/listing.h"

#include "support/scratch_dir.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <unistd.h>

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
    ListDirectory(dir.Path(), list);
    EXPECT_EQ(list, (EntryList{"#tag/", "../", "Zeta/", "a-b/", "a.b/", "a/", "a0/", ".hidden", "B",
                               "_x", "aa", "b", "dangling", "link-to-dir"}));
    EXPECT_EQ(CountEntries(dir.Path()), static_cast<int>(list.size()));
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
    ListDirectory(dir.Path(), list);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[1], name + "/");
}

TEST(ListDirectory, TakesUpTo249OfEachKind) {
    ScratchDir dir;
    for (int i = 0; i < 248; i++) // with "../", 249 directories
        dir.Dir("d" + std::to_string(i));
    for (int i = 0; i < 249; i++)
        dir.File("f" + std::to_string(i));
    EntryList list;
    ListDirectory(dir.Path(), list);
    EXPECT_EQ(list.size(), 498u);
    EXPECT_EQ(CountEntries(dir.Path()), 498);
}

TEST(ListDirectoryDeathTest, EndsTheProgramAtThe250thOfEitherKind) {
    ScratchDir dirs, files;
    for (int i = 0; i < 249; i++) {
        dirs.Dir("d" + std::to_string(i));
        files.File("f" + std::to_string(i));
    }
    files.File("f249");
    EntryList list;
    EXPECT_EXIT((dup2(2, 1), ListDirectory(dirs.Path(), list)), testing::ExitedWithCode(1),
                "^error: too many subdirs\n$");
    EXPECT_EXIT((dup2(2, 1), ListDirectory(files.Path(), list)), testing::ExitedWithCode(1),
                "^error: too many files\n$");
}

TEST(ListDirectoryDeathTest, EndsTheProgramWhenTheDirectoryCannotBeOpened) {
    EntryList list;
    EXPECT_EXIT((dup2(2, 1), ListDirectory("/nonexistent/dir", list)), testing::ExitedWithCode(1),
                "^error: cannot open dir /nonexistent/dir\n$");
    EXPECT_EXIT((dup2(2, 1), CountEntries("/nonexistent/dir")), testing::ExitedWithCode(1),
                "^cannot open dir /nonexistent/dir\n$");
}

} // namespace
