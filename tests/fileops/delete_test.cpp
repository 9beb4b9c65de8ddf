/*
 * Runs DeleteEntry on real entries in a scratch directory and checks three things: its result (1
 * for deleted, 0 for not), the messages it showed, and what is left on disk. Ordinary cases go
 * through the fixture's Delete. Cases that depend on file modes call DeleteEntry inside
 * RunUnprivileged instead, and are skipped where privileges cannot be dropped. Those cases build
 * the tree first, then hand it over, then restrict the modes.
 */
#include "fileops/delete.h"

#include "support/popup_record.h"
#include "support/scratch_dir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>
#include <string>
#include <vector>

namespace {

class DeleteTest : public testing::Test {
  protected:
    Outcome Delete(const std::string& name) {
        return RunRecorded([&] { return DeleteEntry(dir.Path(), name); });
    }
    // googletest builds a new fixture object for each test, so no entries carry over between
    // tests; the cases looped over inside one test do share this directory.
    ScratchDir dir;
};

TEST_F(DeleteTest, RemovesFilesDirectoriesAndWholeTrees) {
    struct Case {
        const char* what;
        // Passed on unchanged: directories carry a trailing slash, files and links do not.
        const char* name;
        std::function<void()> make;
    };
    std::vector<Case> cases = {
        {"a file", "file", [&] { dir.File("file", "x"); }},
        {"an empty directory", "empty/", [&] { dir.Dir("empty"); }},
        {"a tree", "tree/",
         [&] {
             dir.Dir("tree/a/b/c");
             dir.Dir("tree/.hidden");
             dir.File("tree/a/b/c/deep", "d");
             dir.File("tree/a/f");
             // A lone 0xE9 byte is not valid UTF-8, so this entry goes only if names are handled
             // as raw bytes.
             dir.File("tree/caf\xE9");
             dir.File("tree/.hidden/.dot");
             dir.Link("nowhere", "tree/dangling");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.make();
        Outcome out = Delete(c.name);
        EXPECT_EQ(out.result, 1);
        EXPECT_TRUE(ShowedMessages(out, {}));
        EXPECT_FALSE(Exists(dir / c.name));
    }
}

// A symbolic link goes as a link: what it points to, and what lies in a
// directory it points to, stays.
TEST_F(DeleteTest, RemovesALinkAndNeverWhatItPointsTo) {
    dir.Dir("target/sub");
    dir.File("target/keep", "k");
    dir.File("target/sub/keep", "k");
    dir.File("file", "f");
    dir.Link("target", "to-dir");
    dir.Link("file", "to-file");
    dir.Link("missing", "dangling");
    dir.Dir("tree");
    // Resolved from inside tree, so it leads to the same target directory whose files are checked
    // at the end.
    dir.Link("../target", "tree/inside-link");
    for (const char* name : {"to-dir", "to-file", "dangling", "tree/"}) {
        SCOPED_TRACE(name);
        Outcome out = Delete(name);
        EXPECT_EQ(out.result, 1);
        EXPECT_TRUE(ShowedMessages(out, {}));
        EXPECT_FALSE(Exists(dir / name));
    }
    EXPECT_EQ(ReadFile(dir / "target/keep"), "k");
    EXPECT_EQ(ReadFile(dir / "target/sub/keep"), "k");
    EXPECT_EQ(ReadFile(dir / "file"), "f");
}

TEST_F(DeleteTest, RemovesAnyOtherEntryAsANameAndReportsOneThatVanished) {
    // A FIFO has to be unlinked without being opened: a blocking open for reading would wait for a
    // writer.
    ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0644), 0);
    Outcome out = Delete("pipe");
    EXPECT_EQ(out.result, 1);
    EXPECT_TRUE(ShowedMessages(out, {}));
    EXPECT_FALSE(Exists(dir / "pipe"));

    out = Delete("ghost");
    EXPECT_EQ(out.result, 0);
    EXPECT_TRUE(ShowedMessages(out, {WithPath("can't find " + dir / "ghost")}));
}

// Post-order, and the first failure ends it: what went before is gone, the
// failing entry, the entries after it and every directory above it stay.
TEST_F(DeleteTest, FirstFailureEndsTheDeletion) {
    // Root bypasses permission bits, so the read-only directory would not stop the deletion.
    if (!CanRunUnprivileged())
        GTEST_SKIP() << "cannot give up root's privileges to test file modes";
    dir.Dir("tree/a/inner");
    dir.File("tree/a/inner/x");
    dir.Dir("tree/b/m");
    dir.File("tree/b/m/x");
    dir.File("tree/b/before");
    dir.File("tree/b/z-after");
    dir.Dir("tree/c");
    dir.File("tree/file");
    GiveToUnprivileged(dir.Path());
    // Mode 0555 still lets m be listed and entered, but removing x needs write permission on m.
    chmod((dir / "tree/b/m").c_str(), 0555);
    Outcome out = RunUnprivileged([&] { return DeleteEntry(dir.Path(), "tree/"); });
    ASSERT_TRUE(out.ran);
    EXPECT_EQ(out.result, 0);
    // The path starts at the deleted entry, not at the scratch directory, unlike the "can't find"
    // message.
    EXPECT_TRUE(ShowedMessages(out, {WithPath("tree/b/m/x\nPermission denied")}));
    EXPECT_FALSE(Exists(dir / "tree/a"));
    // These pin the order: subdirectories by name, then files. tree/a is gone before tree/b/m
    // fails, while tree/b/before stays although it sorts ahead of m.
    for (const char* stays :
         {"tree/b/m/x", "tree/b/before", "tree/b/z-after", "tree/c", "tree/file"})
        EXPECT_TRUE(Exists(dir / stays)) << stays;
}

TEST_F(DeleteTest, ReportsPermissionFailuresAsAUser) {
    if (!CanRunUnprivileged())
        GTEST_SKIP() << "cannot give up root's privileges to test file modes";
    struct Case {
        const char* what;
        std::string name;
        std::vector<const char*> stays;
        Message message;
    };
    std::vector<Case> cases = {
        {"file in a read-only directory",
         "t1/",
         {"t1/ro/x", "t1/z"},
         WithPath("t1/ro/x\nPermission denied")},
        {"directory in a read-only directory",
         "t2/",
         {"t2/ro/sub", "t2/z"},
         WithPath("t2/ro/sub\nPermission denied")},
        {"entry of a directory that cannot be searched",
         "t3/",
         {"t3/ro/x", "t3/z"},
         WithPath("t3/ro/x\nPermission denied")},
    };
    dir.Dir("t1/ro");
    dir.File("t1/ro/x");
    dir.Dir("t2/ro/sub");
    dir.Dir("t3/ro");
    dir.File("t3/ro/x");
    // Each tree gets a subdirectory handled before ro and a file handled after it, to show both
    // sides of the failure.
    for (const char* t : {"t1", "t2", "t3"}) {
        dir.Dir(std::string(t) + "/a");
        dir.File(std::string(t) + "/a/gone");
        dir.File(std::string(t) + "/z");
    }
    GiveToUnprivileged(dir.Path());
    chmod((dir / "t1/ro").c_str(), 0555);
    chmod((dir / "t2/ro").c_str(), 0555);
    // Read without search permission: the name x can be listed, but not reached to be removed.
    chmod((dir / "t3/ro").c_str(), 0444);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Outcome out = RunUnprivileged([&] { return DeleteEntry(dir.Path(), c.name); });
        ASSERT_TRUE(out.ran);
        EXPECT_EQ(out.result, 0);
        EXPECT_TRUE(ShowedMessages(out, {c.message}));
        // The / binds before the +, so for "t1/" this is the path of t1/a.
        EXPECT_FALSE(Exists(dir / c.name + "a")); // before the failure: gone
        for (const char* stays : c.stays)
            EXPECT_TRUE(Exists(dir / stays)) << stays;
    }
}

} // namespace
