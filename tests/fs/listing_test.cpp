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

namespace {

int Sign(int n) {
    return (n > 0) - (n < 0);
}

TEST(CompareNatural, NumbersByValueLettersFoldedThenBytes) {
    struct Case {
        const char *a, *b;
        int sign;
    } cases[] = {
        {"game2.sav", "game10.sav", -1},
        {"game10.sav", "game9.sav", 1},
        {"game10", "game10", 0},
        {"x99999999999999999999999", "x100000000000000000000000", -1}, // past 64 bits
        {"track007", "track7", -1}, // the same number: leading zeros in byte order
        {"track007", "track8", -1}, // leading zeros do not make it larger
        {"track0", "track00", -1},  // equal numbers: the shorter first, as bytes
        {"apple", "Apple", 1},      // equal folded: byte order, upper case first
        {"Apple", "apple2", -1},    // folded, the shorter first
        {"Zelda", "apple", 1},      // folded: a before z
        {"a_b", "aB", -1},          // '_' against the folded 'b'
        {"1abc", "abc", -1},        // a digit against a letter: as bytes
        {"v1.10", "v1.9", 1},       // each run on its own
        {"a10b2", "a10b10", -1},
        {"x", "x1", -1},                                // a name that ends first
        {"\xC3\xA9t\xC3\xA9", "zed", 1},                // UTF-8 bytes above the ASCII letters
        {"\xC3\x89t\xC3\xA9", "\xC3\xA9t\xC3\xA9", -1}, // not folded: as bytes
        {"a/", "a-b/", 1},                              // directories with their slashes, as bytes
        {"", "a", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " against " + c.b);
        EXPECT_EQ(Sign(CompareNatural(c.a, c.b)), c.sign);
        EXPECT_EQ(Sign(CompareNatural(c.b, c.a)), -c.sign);
    }
}

TEST(ListDirectory, NaturalOrderKeepsDirectoriesFirstInAStableOrder) {
    ScratchDir dir;
    for (const char* d : {"disc10", "Disc2", "disc2"})
        dir.Dir(d);
    for (const char* f :
         {"game10.sav", "game2.sav", "Zelda", "apple", "Apple", "APPLE", "b1", "B01", "b01"})
        dir.File(f);
    EntryList natural, bytes;
    ASSERT_EQ(ListDirectory(dir.Path(), natural, ListOrder::Natural), 0);
    EXPECT_EQ(NamesOf(natural),
              (EntryNames{"../", "Disc2/", "disc2/", "disc10/", "APPLE", "Apple", "apple", "B01",
                          "b01", "b1", "game2.sav", "game10.sav", "Zelda"}));
    // Sorted again, each order gives what a listing in it gives.
    ASSERT_EQ(ListDirectory(dir.Path(), bytes), 0);
    EntryList resorted = bytes;
    SortEntries(resorted, ListOrder::Natural);
    EXPECT_EQ(NamesOf(resorted), NamesOf(natural));
    SortEntries(resorted, ListOrder::Bytes);
    EXPECT_EQ(NamesOf(resorted), NamesOf(bytes));
}

} // namespace
