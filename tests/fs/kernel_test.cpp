#include "fs/kernel.h"

#include "support/kernel_calls.h"
#include "support/scratch_dir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace {

// Where the kernel refuses RENAME_NOREPLACE, with hard links or without
// them, the rename still never replaces: not a file, a directory or a link
// that is already there, whatever is moved.
void NeverReplaces() {
    ScratchDir dir;
    struct Case {
        const char* what;
        void (*make)(const ScratchDir&, const std::string&);
    } kinds[] = {
        {"a file", [](const ScratchDir& d, const std::string& n) { d.File(n, n); }},
        {"a directory", [](const ScratchDir& d, const std::string& n) { d.Dir(n); }},
        {"a link", [](const ScratchDir& d, const std::string& n) { d.Link("nowhere", n); }},
    };
    int n = 0;
    for (const Case& moved : kinds) {
        for (const Case& there : kinds) {
            SCOPED_TRACE(std::string(moved.what) + " onto " + there.what);
            std::string from = "from" + std::to_string(n), to = "to" + std::to_string(n++);
            moved.make(dir, from);
            there.make(dir, to);
            struct stat before;
            ASSERT_EQ(lstat((dir / to).c_str(), &before), 0);
            errno = 0;
            EXPECT_EQ(RenameWithoutReplacing((dir / from).c_str(), (dir / to).c_str()), -1);
            EXPECT_TRUE(errno == EEXIST || errno == ENOTEMPTY) << errno;
            struct stat after;
            ASSERT_EQ(lstat((dir / to).c_str(), &after), 0);
            EXPECT_EQ(after.st_ino, before.st_ino);
            EXPECT_EQ(lstat((dir / from).c_str(), &after), 0) << "the source is gone";
        }
        SCOPED_TRACE(std::string(moved.what) + " onto a free name");
        std::string from = "free-from" + std::to_string(n), to = "free-to" + std::to_string(n++);
        moved.make(dir, from);
        EXPECT_EQ(RenameWithoutReplacing((dir / from).c_str(), (dir / to).c_str()), 0);
        struct stat st;
        EXPECT_NE(lstat((dir / from).c_str(), &st), 0);
        EXPECT_EQ(lstat((dir / to).c_str(), &st), 0);
    }
    // A file moved keeps its bytes; a directory its contents.
    dir.Dir("tree");
    dir.File("tree/inside", "in");
    EXPECT_EQ(RenameWithoutReplacing((dir / "tree").c_str(), (dir / "moved").c_str()), 0);
    EXPECT_EQ(ReadFile(dir / "moved/inside"), "in");
}

int Refused(const char*, const char*) {
    errno = EINVAL;
    return -1;
}

TEST(RenameWithoutReplacing, NeverReplacesWhereTheKernelCannotRefuse) {
    KernelCalls calls = {};
    calls.renameNoReplace = Refused;
    ScopedKernelCalls seam(calls);
    NeverReplaces();
}

TEST(RenameWithoutReplacing, NeverReplacesWithoutHardLinks) {
    KernelCalls calls = {};
    calls.renameNoReplace = Refused;
    calls.hardLink = [](const char*, const char*) {
        errno = EPERM;
        return -1;
    };
    ScopedKernelCalls seam(calls);
    NeverReplaces();
}

} // namespace

namespace {

// A file is emptied, flushed, then unlinked; a name already gone is no
// failure, and a directory is not a file to remove so.
TEST(RemoveEmptied, RemovesAFileAndNothingElse) {
    ScratchDir dir;
    dir.File("full", std::string(10000, 'x'));
    dir.File("empty");
    dir.Dir("folder");
    int at = open(dir.Path().c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(at, 0);
    EXPECT_EQ(RemoveEmptied(at, "full"), 0);
    EXPECT_EQ(RemoveEmptied(at, "empty"), 0);
    EXPECT_EQ(RemoveEmptied(at, "gone"), 0);
    EXPECT_EQ(RemoveEmptied(at, "folder"), -1);
    close(at);
    EXPECT_EQ(NamesIn(dir.Path()), std::vector<std::string>{"folder"});
}

} // namespace
