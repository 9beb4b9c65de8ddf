// A copy is written under a partial name and takes its final name only when
// it is complete and flushed, and the file system is flushed again after the
// rename (on FAT the rename alone leaves the new name empty), so a kill or a
// power cut at any moment leaves nothing that looks finished and is not.

#include "engine/copy.h"

#include "fs/kernel.h"
#include "fs/paths.h"

#include "support/kernel_calls.h"
#include "support/scratch_dir.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

std::vector<std::string> Calls;

// name is a working name of the entry top: ".TOP.partial-" and 16 hex digits.
bool IsWorkingNameOf(const std::string& name, const std::string& top) {
    std::string head = "." + top + ".partial-";
    return name.size() == head.size() + 16 && name.compare(0, head.size(), head) == 0 &&
           name.find_first_not_of("0123456789abcdef", head.size()) == std::string::npos;
}

TEST(PowerCut, FlushesBeforeTheFinalNameAndAgainAfterIt) {
    Calls.clear();
    KernelCalls calls = {};
    calls.renameNoReplace = [](const char* from, const char* to) {
        if (!InJournalFolder(to))
            Calls.push_back(std::string("rename ") +
                            (Exists(to) ? "onto something" : "to a free name"));
        return KernelRenameNoReplace(from, to);
    };
    calls.flushFileSystem = [](int fd) {
        if (!InJournalFolder(fd))
            Calls.push_back("flush file system");
        return KernelFlushFileSystem(fd);
    };
    calls.flushDirectory = [](int fd) {
        if (!InJournalFolder(fd))
            Calls.push_back("flush directory");
        return KernelFlushDirectory(fd);
    };
    ScopedKernelCalls seam(calls);
    ScratchDir dir;
    dir.Dir("to");
    dir.Dir("tree/sub");
    dir.File("tree/sub/a", "a");
    dir.File("big", PatternBytes(2 * BlockSize + 1, 1));
    for (const char* name : {"big", "tree/"}) {
        SCOPED_TRACE(name);
        Calls.clear();
        std::string final = dir / "to/" + name;
        Observer observer;
        bool watched = false;
        observer.bytesDone = [&](size_t) {
            watched = true;
            int working = 0;
            for (const std::string& there : NamesIn(dir / "to"))
                working += IsWorkingNameOf(there, EntryName(name));
            EXPECT_EQ(working, 1);
            EXPECT_FALSE(Exists(final));
        };
        Failure failure = CopyTree(dir / "to", dir.Path(), name, observer);
        EXPECT_FALSE(Failed(failure)) << failure.path;
        EXPECT_TRUE(watched);
        EXPECT_EQ(Calls, (std::vector<std::string>{"flush file system", "rename to a free name",
                                                   "flush file system", "flush directory"}));
    }
    EXPECT_EQ(NamesIn(dir / "to"), (std::vector<std::string>{"big", "tree"}));
    EXPECT_EQ(ReadFile(dir / "to/big"), PatternBytes(2 * BlockSize + 1, 1));
    EXPECT_EQ(ReadFile(dir / "to/tree/sub/a"), "a");
}

TEST(PowerCut, AFailedFlushLeavesNothingUnderAnyName) {
    KernelCalls calls = {};
    calls.flushFileSystem = [](int) {
        errno = EIO;
        return -1;
    };
    ScopedKernelCalls seam(calls);
    ScratchDir dir;
    dir.Dir("to");
    dir.File("f", "data");
    Failure failure = CopyTree(dir / "to", dir.Path(), "f", Observer());
    EXPECT_EQ(failure.kind, FailureKind::Write);
    EXPECT_EQ(failure.path, dir / "to/f");
    EXPECT_EQ(failure.error, EIO);
    EXPECT_EQ(NamesIn(dir / "to"), std::vector<std::string>{});
}

// The flush after the rename fails: the copy is complete under its name and
// stays, and the failure says so rather than that the write failed.
TEST(PowerCut, AFailedFlushAfterTheRenameKeepsTheCopyAndSaysSo) {
    ScopedKernelCalls seam(SecondFlushFails());
    ScratchDir dir;
    dir.Dir("to");
    dir.File("f", "data");
    Failure failure = CopyTree(dir / "to", dir.Path(), "f", Observer());
    EXPECT_EQ(failure.kind, FailureKind::CopiedUnconfirmed);
    EXPECT_EQ(failure.path, dir / "to/f");
    EXPECT_EQ(failure.error, EIO);
    EXPECT_EQ(ReadFile(dir / "to/f"), "data");
    EXPECT_EQ(NamesIn(dir / "to"), std::vector<std::string>{"f"});
}

// Where the kernel cannot rename without replacing and there are no hard
// links (FAT on older kernels), a kill between any two calls of the publish
// leaves the final name absent or whole, never an empty stand-in.
namespace killed {
int Step, KillAt;
void Next() {
    if (++Step == KillAt)
        kill(getpid(), SIGKILL);
}
} // namespace killed

TEST(PowerCut, AKillBetweenTheCallsOfTheFallbackRenameLeavesNoEmptyName) {
    KernelCalls calls = {};
    calls.renameNoReplace = [](const char*, const char*) {
        killed::Next();
        errno = EINVAL;
        return -1;
    };
    calls.hardLink = [](const char*, const char*) {
        killed::Next();
        errno = EPERM;
        return -1;
    };
    calls.rename = [](const char* from, const char* to) {
        killed::Next();
        return KernelRename(from, to);
    };
    calls.flushFileSystem = [](int fd) {
        killed::Next();
        return KernelFlushFileSystem(fd);
    };
    calls.flushDirectory = [](int fd) {
        killed::Next();
        return KernelFlushDirectory(fd);
    };
    ScratchDir dir;
    std::string bytes = PatternBytes(BlockSize + 3, 4);
    dir.File("f", bytes);
    dir.Dir("tree/sub");
    dir.File("tree/sub/a", "a");
    struct Case {
        const char* name;
        std::function<bool(const std::string&)> whole;
    } cases[] = {
        {"f", [&](const std::string& path) { return ReadFile(path) == bytes; }},
        {"tree/", [](const std::string& path) { return ReadFile(path + "/sub/a") == "a"; }},
    };
    for (const Case& c : cases) {
        bool done = false;
        for (int at = 1; !done && at < 60; at++) {
            SCOPED_TRACE(std::string(c.name) + ", killed at call " + std::to_string(at));
            std::string into = dir / ("into-" + std::to_string(at) + EntryName(c.name));
            ASSERT_EQ(mkdir(into.c_str(), 0755), 0);
            pid_t child = fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                SetKernelCalls(calls);
                killed::Step = 0;
                killed::KillAt = at;
                Failure failure = CopyTree(into, dir.Path(), c.name, Observer());
                _exit(Failed(failure) ? 1 : 0);
            }
            int status;
            waitpid(child, &status, 0);
            done = WIFEXITED(status);
            EXPECT_TRUE(!done || WEXITSTATUS(status) == 0);
            std::string final = into + "/" + EntryName(c.name);
            if (Exists(final)) {
                EXPECT_TRUE(c.whole(final)) << "not whole under its final name";
                continue;
            }
            EXPECT_FALSE(done) << "done, yet not there";
            Failure again = CopyTree(into, dir.Path(), c.name, Observer());
            EXPECT_FALSE(Failed(again)) << again.path;
            EXPECT_TRUE(c.whole(final));
            EXPECT_EQ(NamesIn(into), std::vector<std::string>{EntryName(c.name)});
        }
        EXPECT_TRUE(done) << "never ran to its end";
    }
}

TEST(PowerCut, WorkingNames) {
    EXPECT_EQ(WorkingName("song.mp3", 0x1234abcd), ".song.mp3.partial-000000001234abcd");
    std::string longest(255 - 26, 'n');
    EXPECT_EQ(WorkingName(longest, 1), "." + longest + ".partial-0000000000000001");
    std::string longer(255 - 25, 'n');
    std::string hashed = WorkingName(longer, 2);
    EXPECT_EQ(hashed.size(), 9u + 16u + 1u + 16u);
    EXPECT_EQ(hashed.compare(0, 9, ".partial-"), 0);
    EXPECT_EQ(hashed.compare(25, 17, "-0000000000000002"), 0);
    EXPECT_NE(WorkingName(std::string(255, 'n'), 2), hashed);
    EXPECT_NE(RandomToken(), RandomToken());
}

// Runs the copy in a child, kills it after a random pause, and checks what
// is left: the final name holds the whole copy or is not there, and the next
// copy of the same entry succeeds, removes the partial entry and is equal.
void KillAtRandomMoments(const ScratchDir& dir, const std::string& name,
                         const std::function<bool(const std::string&)>& equal, int maxMicros) {
    std::mt19937 random(12345);
    int cut = 0; // runs killed before the copy had its final name
    for (int run = 0; run < 20; run++) {
        SCOPED_TRACE("run " + std::to_string(run));
        std::string into = dir / ("into" + std::to_string(run));
        ASSERT_EQ(mkdir(into.c_str(), 0755), 0);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            CopyTree(into, dir.Path(), name, Observer());
            _exit(0);
        }
        std::this_thread::sleep_for(
            std::chrono::microseconds(std::uniform_int_distribution<int>(0, maxMicros)(random)));
        kill(child, SIGKILL);
        int status;
        waitpid(child, &status, 0);

        std::string final = into + "/" + EntryName(name);
        if (Exists(final)) {
            EXPECT_TRUE(equal(final)) << "incomplete under its final name";
            continue;
        }
        cut++;
        Failure failure = CopyTree(into, dir.Path(), name, Observer());
        EXPECT_FALSE(Failed(failure)) << failure.path;
        EXPECT_TRUE(equal(final));
        EXPECT_EQ(NamesIn(into), std::vector<std::string>{EntryName(name)});
    }
    EXPECT_GT(cut, 0) << "no kill came before the copy was done";
}

TEST(PowerCut, AKilledCopyOfABigFileLeavesNothingIncomplete) {
    ScratchDir dir;
    std::string bytes = PatternBytes(24 * BlockSize + 17, 2);
    dir.File("big", bytes);
    KillAtRandomMoments(
        dir, "big", [&](const std::string& path) { return ReadFile(path) == bytes; }, 40000);
}

TEST(PowerCut, AKilledCopyOfATreeLeavesNothingIncomplete) {
    ScratchDir dir;
    const int files = 200;
    dir.Dir("tree");
    for (int i = 0; i < files; i++)
        dir.File("tree/f" + std::to_string(i), PatternBytes(1024 + i, i));
    auto equal = [&](const std::string& path) {
        for (int i = 0; i < files; i++)
            if (ReadFile(path + "/f" + std::to_string(i)) != PatternBytes(1024 + i, i))
                return false;
        return true;
    };
    KillAtRandomMoments(dir, "tree/", equal, 30000);
}

} // namespace
