#include "fileops/move.h"

#include "fs/kernel.h"
#include "support/kernel_calls.h"
#include "support/popup_record.h"
#include "support/scratch_dir.h"
#include "support/tmpfs.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <functional>
#include <string>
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

TEST_F(MoveTest, DoesNotMoveAcrossFileSystemsOrWhatIsNotThere) {
    ScopedTmpfs fs("64k");
    if (fs.Mounted()) {
        dir.File("src/f", "x");
        Outcome out = RunRecorded([&] { return MoveEntry(fs.Path(), dir / "src", "f"); });
        EXPECT_EQ(out.result, 0);
        EXPECT_TRUE(ShowedMessages(out, {Fixed("rename() failed")}));
        EXPECT_TRUE(Exists(dir / "src/f"));
        EXPECT_FALSE(Exists(fs / "f"));
    }
    Outcome out = Move("ghost");
    EXPECT_EQ(out.result, 0);
    EXPECT_TRUE(ShowedMessages(out, {WithPath("can't find " + dir / "src/ghost")}));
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
