#include "fileops/move.h"

#include "dialogs/message.h"
#include "engine/copy.h"
#include "fileops/progress.h"
#include "fs/kernel.h"
#include "fs/listing.h"
#include "support/entries.h"
#include "support/kernel_calls.h"
#include "support/popup_record.h"
#include "support/scratch_dir.h"
#include "support/screen_copy.h"
#include "support/tmpfs.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

// Moves from the scratch directory's src into its dst.
class MoveTest : public testing::Test {
  protected:
    void SetUp() override {
        dir.Dir("src");
        dir.Dir("dst");
    }
    Outcome Move(const std::string& name) {
        return RunRecorded([&] { return MoveEntry(dir / "dst", dir / "src", name); });
    }
    ScratchDir dir;
};

TEST_F(MoveTest, MovesAFileOrATreeWithOneRename) {
    dir.File("src/file", "data");
    dir.Dir("src/tree/sub");
    dir.File("src/tree/sub/x", "x");
    dir.Link("nowhere", "src/dangling");
    for (const char* name : {"file", "tree/", "dangling"}) {
        SCOPED_TRACE(name);
        Outcome out = Move(name);
        EXPECT_EQ(out.result, 1);
        EXPECT_TRUE(ShowedMessages(out, {}));
        EXPECT_FALSE(Exists(dir / "src/" + name));
        EXPECT_TRUE(Exists(dir / "dst/" + name));
    }
    EXPECT_EQ(ReadFile(dir / "dst/file"), "data");
    EXPECT_EQ(ReadFile(dir / "dst/tree/sub/x"), "x");
}

TEST_F(MoveTest, NeverReplacesAnExistingName) {
    struct Case {
        const char* what;
        std::string name;
        std::function<void()> make;
    };
    std::vector<Case> cases = {
        {"file onto a file", "f",
         [&] {
             dir.File("src/f", "new");
             dir.File("dst/f", "old");
         }},
        {"directory onto an empty directory", "d/",
         [&] {
             dir.Dir("src/d");
             dir.Dir("dst/d");
         }},
        {"file onto a dangling link", "g",
         [&] {
             dir.File("src/g", "new");
             dir.Link("nowhere", "dst/g");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.make();
        std::string before = ReadFile(dir / "dst/" + c.name);
        Outcome out = Move(c.name);
        EXPECT_EQ(out.result, 0);
        EXPECT_TRUE(ShowedMessages(out, {WithPath(dir / "dst/" + c.name + " already exists")}));
        EXPECT_TRUE(Exists(dir / "src/" + c.name));
        EXPECT_EQ(ReadFile(dir / "dst/" + c.name), before);
    }
}

// A name that appears after the check is not replaced either.
TEST_F(MoveTest, DoesNotReplaceANameThatAppearsMeanwhile) {
    dir.File("src/f", "new");
    static std::string appearing;
    appearing = dir / "dst/f";
    ScopedKernelCalls calls({KernelCopyRange, [](const char* from, const char* to) {
                                 std::FILE* f = std::fopen(appearing.c_str(), "w");
                                 std::fputs("old", f);
                                 std::fclose(f);
                                 return KernelRenameNoReplace(from, to);
                             }});
    Outcome out = Move("f");
    EXPECT_EQ(out.result, 0);
    EXPECT_TRUE(ShowedMessages(out, {WithPath(dir / "dst/f" + " already exists")}));
    EXPECT_EQ(ReadFile(dir / "dst/f"), "old");
    EXPECT_EQ(ReadFile(dir / "src/f"), "new");
}

TEST_F(MoveTest, FallsBackToRenameWhereTheFileSystemLacksTheFlag) {
    static int failWith;
    ScopedKernelCalls calls({KernelCopyRange, [](const char*, const char*) {
                                 errno = failWith;
                                 return -1;
                             }});
    for (int error : {EINVAL, ENOSYS, EOPNOTSUPP}) {
        SCOPED_TRACE(error);
        failWith = error;
        std::string name = "f" + std::to_string(error);
        dir.File("src/" + name, "x");
        Outcome out = Move(name);
        EXPECT_EQ(out.result, 1);
        EXPECT_TRUE(ShowedMessages(out, {}));
        EXPECT_EQ(ReadFile(dir / "dst/" + name), "x");
    }
    failWith = EPERM; // any other failure is a failed rename
    dir.File("src/g", "x");
    Outcome out = Move("g");
    EXPECT_TRUE(ShowedMessages(out, {Fixed("rename() failed")}));
    EXPECT_TRUE(Exists(dir / "src/g"));
}

TEST_F(MoveTest, DoesNotMoveWhatIsNotThere) {
    Outcome out = Move("ghost");
    EXPECT_EQ(out.result, 0);
    EXPECT_TRUE(ShowedMessages(out, {WithPath("can't find " + dir / "src/ghost")}));
}

EntryNames Listed(const std::string& path) {
    EntryList list;
    ListDirectory(path, list);
    return NamesOf(list);
}

// Across file systems the rename fails: the move copies behind the "Moving"
// popup and then removes the source, both ways between a tmpfs and the disk.
TEST_F(MoveTest, MovesAcrossFileSystemsByCopyingThenRemovingTheSource) {
    ScopedTmpfs fs("8m");
    if (!fs.Mounted())
        GTEST_SKIP() << "cannot mount a tmpfs (needs root)";
    std::string big(2 * BlockSize + 3, 'b');
    dir.File("src/f", "data");
    dir.Dir("src/tree/sub");
    dir.File("src/tree/sub/big", big);
    dir.File("src/tree/z", "z");
    for (const char* name : {"f", "tree/"}) {
        SCOPED_TRACE(name);
        Outcome out = RunRecorded([&] { return MoveEntry(fs.Path(), dir / "src", name); });
        EXPECT_EQ(out.result, 1);
        EXPECT_TRUE(ShowedMessages(out, {}));
        EXPECT_FALSE(Exists(dir / "src/" + name));
    }
    EXPECT_EQ(ReadFile(fs / "f"), "data");
    EXPECT_EQ(ReadFile(fs / "tree/sub/big"), big);

    PaintPattern();
    Outcome out = RunRecorded([&] { return MoveEntry(dir / "dst", fs.Path(), "tree/"); });
    std::vector<Uint8> shown = ScreenBytes();
    EXPECT_EQ(out.result, 1);
    EXPECT_TRUE(ShowedMessages(out, {}));
    EXPECT_EQ(ReadFile(dir / "dst/tree/sub/big"), big);
    EXPECT_EQ(ReadFile(dir / "dst/tree/z"), "z");
    EXPECT_EQ(Listed(fs.Path()), (EntryNames{"../", "f"}));
    // The popup ends on the last file, under its own title.
    PaintPattern();
    DrawCopyingPopup("z", SegmentCount, {"2 of 2  2.1M of 2.1M"}, MovingTitle);
    EXPECT_TRUE(ScreenBytes() == shown);
}

// A copy across file systems that fails or is stopped moves nothing: the
// source stays whole and nothing is left at the destination.
TEST_F(MoveTest, AFailedOrStoppedCopyAcrossFileSystemsMovesNothing) {
    ScopedTmpfs fs("4m");
    if (!fs.Mounted())
        GTEST_SKIP() << "cannot mount a tmpfs (needs root)";
    std::string huge(5 * BlockSize, 'h'), big(3 * BlockSize, 'b');
    dir.File("src/huge", huge);
    dir.Dir("src/tree");
    dir.File("src/tree/big", big);
    dir.File("src/tree/small", "s");
    struct Case {
        const char* name;
        std::vector<Held> polls; // of the copy's questions
        Message message;
    } cases[] = {
        {"huge", {}, WithPath("needs 5.0M, 4.0M free")},
        // Asked for the tree, the two entries of its space check, the big
        // file and after its first block: B is down at the second.
        {"tree/", {{}, {}, {}, {}, {}, {B}}, Titled("Move", "move stopped")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Outcome out =
            RunRecorded([&] { return MoveEntry(fs.Path(), dir / "src", c.name); }, c.polls);
        EXPECT_EQ(out.result, 0);
        EXPECT_TRUE(ShowedMessages(out, {c.message}));
        EXPECT_EQ(Listed(fs.Path()), EntryNames{"../"});
    }
    EXPECT_EQ(ReadFile(dir / "src/huge"), huge);
    EXPECT_EQ(ReadFile(dir / "src/tree/big"), big);
    EXPECT_EQ(ReadFile(dir / "src/tree/small"), "s");
}

// When the source cannot be removed after the copy, the destination stays
// complete and the popup names what is left and why.
TEST_F(MoveTest, ASourceLeftAfterTheCopyIsReported) {
    if (!CanRunUnprivileged())
        GTEST_SKIP() << "cannot give up root's privileges to test file modes";
    ScopedTmpfs fs("4m");
    if (!fs.Mounted())
        GTEST_SKIP() << "cannot mount a tmpfs (needs root)";
    dir.Dir("src/tree/kept");
    dir.File("src/tree/kept/x", "x");
    dir.File("src/tree/y", "y");
    GiveToUnprivileged(dir.Path());
    chmod((dir / "src/tree/kept").c_str(), 0555);
    PaintPattern();
    std::vector<Uint8> before = ScreenBytes();
    Outcome out = RunUnprivileged([&] { return MoveEntry(fs.Path(), dir / "src", "tree/"); });
    ASSERT_TRUE(out.ran);
    EXPECT_EQ(out.result, 0);
    Message left = WithPath(PathFailureText("tree/kept/x", EACCES, "moved; left behind:"));
    ASSERT_TRUE(ShowedMessages(out, {left}));
    // Nothing of the "Moving" popup shows beside the message.
    EXPECT_TRUE(ShowedOver(out.popups[0], before, left));
    EXPECT_EQ(ReadFile(fs / "tree/kept/x"), "x");
    EXPECT_EQ(ReadFile(fs / "tree/y"), "y");
    EXPECT_EQ(ReadFile(dir / "src/tree/kept/x"), "x");
    chmod((dir / "src/tree/kept").c_str(), 0755);
}

// What the kernel's copy does first, once, before it copies anything: a
// change to the source while the move copies it.
void (*changeDuringCopy)();

ssize_t CopyRangeAfterAChange(int in, int out, size_t length) {
    if (changeDuringCopy)
        std::exchange(changeDuringCopy, nullptr)();
    return KernelCopyRange(in, out, length);
}

std::string changedSource; // the source directory of the changes below

void Append(const std::string& name, const char* text) {
    FILE* f = fopen((changedSource + "/" + name).c_str(), "a");
    if (f) {
        fputs(text, f);
        fclose(f);
    }
}

// A move to another file system deletes only what it copied: a file that
// appears or grows meanwhile stays whole in the source, named in the popup.
TEST_F(MoveTest, WhatChangesDuringTheCopyIsLeftBehind) {
    ScopedTmpfs fs("4m");
    if (!fs.Mounted())
        GTEST_SKIP() << "cannot mount a tmpfs (needs root)";
    changedSource = dir / "src";
    struct Case {
        std::string tree;
        void (*change)();
        std::string left; // the file left, alone in its folder
        const char* contents;
    } cases[] = {
        {"appears", [] { Append("appears/new", "new"); }, "appears/new", "new"},
        {"grows", [] { Append("grows/x", " and more"); }, "grows/x", "x and more"},
    };
    KernelCalls calls = {};
    calls.copyRange = CopyRangeAfterAChange;
    ScopedKernelCalls seam(calls);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tree);
        dir.Dir("src/" + c.tree);
        dir.File("src/" + c.tree + "/x", "x");
        changeDuringCopy = c.change;
        Outcome out = RunRecorded([&] { return MoveEntry(fs.Path(), dir / "src", c.tree + "/"); });
        EXPECT_EQ(out.result, 0);
        EXPECT_TRUE(ShowedMessages(out, {WithPath(PathReasonText(c.left, "changed during the move",
                                                                 "moved; left behind:"))}));
        EXPECT_EQ(NamesIn(dir / "src/" + c.tree),
                  std::vector<std::string>{c.left.substr(c.tree.size() + 1)});
        EXPECT_EQ(ReadFile(dir / "src/" + c.left), c.contents);
        EXPECT_TRUE(Exists(fs / c.tree + "/x"));
    }
}

TEST_F(MoveTest, ReportsAFailedRenameAsAUser) {
    if (!CanRunUnprivileged())
        GTEST_SKIP() << "cannot give up root's privileges to test file modes";
    dir.File("src/f", "x");
    GiveToUnprivileged(dir.Path());
    chmod((dir / "src").c_str(), 0555);
    Outcome out = RunUnprivileged([&] { return MoveEntry(dir / "dst", dir / "src", "f"); });
    ASSERT_TRUE(out.ran);
    EXPECT_EQ(out.result, 0);
    EXPECT_TRUE(ShowedMessages(out, {Fixed("rename() failed")}));
    EXPECT_TRUE(Exists(dir / "src/f"));
    EXPECT_FALSE(Exists(dir / "dst/f"));
}

} // namespace
