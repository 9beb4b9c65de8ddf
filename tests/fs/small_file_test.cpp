// Small files replaced whole: a kill or a failure at any step of the write,
// and what a power cut on FAT leaves (an entry emptied or holding another
// file's clusters), leave the old contents or the new ones readable.

#include "fs/small_file.h"

#include "fs/kernel.h"

#include "support/kernel_calls.h"
#include "support/scratch_dir.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <set>
#include <string>

namespace {

const std::string Old = "travok journal 1\nold line\n";
const std::string New = "travok journal 1\nnew line\nanother\n";

// The calls of a write counted; at the one numbered Stop the writer is
// killed, or the call fails with EIO.
int Calls, Stop;
bool Kill;
// Where the kernel cannot refuse to replace (FAT on older kernels).
bool NoRenameNoReplace;

int Step() {
    if (++Calls != Stop)
        return 0;
    if (Kill)
        kill(getpid(), SIGKILL);
    errno = EIO;
    return -1;
}

KernelCalls Counted() {
    KernelCalls calls = {};
    calls.renameNoReplace = [](const char* from, const char* to) {
        if (Step() != 0)
            return -1;
        if (NoRenameNoReplace) {
            errno = EINVAL;
            return -1;
        }
        return KernelRenameNoReplace(from, to);
    };
    calls.hardLink = [](const char*, const char*) {
        errno = EPERM;
        return -1;
    };
    calls.rename = [](const char* from, const char* to) {
        return Step() != 0 ? -1 : KernelRename(from, to);
    };
    calls.flushFileSystem = [](int fd) { return Step() != 0 ? -1 : KernelFlushFileSystem(fd); };
    calls.flushDirectory = [](int fd) { return Step() != 0 ? -1 : KernelFlushDirectory(fd); };
    return calls;
}

std::set<std::string> Names(const ScratchDir& dir) {
    std::set<std::string> names;
    DIR* d = opendir(dir.Path().c_str());
    while (dirent* e = d ? readdir(d) : nullptr)
        if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0)
            names.insert(e->d_name);
    if (d)
        closedir(d);
    return names;
}

std::string Read(const std::string& path) {
    std::string bytes;
    int error = ReadSmallFile(path, bytes);
    return error == 0 ? bytes : "error " + std::string(strerror(error));
}

// Every step of a write killed in a child and, in turn, failed in process,
// with and without renameat2's refusal to replace: the old contents or the
// new ones are read, and the next write goes through and leaves one file.
TEST(SmallFile, AKillOrAFailureAtEveryStepLeavesTheOldContentsOrTheNew) {
    for (bool refused : {false, true})
        for (bool kill : {true, false}) {
            int steps = 0;
            for (int stop = 1;; stop++) {
                ScratchDir dir;
                std::string path = dir / "travok.journal";
                ASSERT_EQ(ReplaceSmallFile(path, Old), 0);
                Calls = 0;
                Stop = stop;
                Kill = kill;
                NoRenameNoReplace = refused;
                int result = 0;
                if (kill) {
                    pid_t child = fork();
                    ASSERT_GE(child, 0);
                    if (child == 0) {
                        SetKernelCalls(Counted());
                        _exit(ReplaceSmallFile(path, New) == 0 ? 0 : 1);
                    }
                    int status;
                    waitpid(child, &status, 0);
                    result = WIFSIGNALED(status) ? -1 : WEXITSTATUS(status) == 0 ? 0 : -1;
                    if (!WIFSIGNALED(status))
                        steps = stop;
                } else {
                    ScopedKernelCalls calls(Counted());
                    result = ReplaceSmallFile(path, New);
                    if (Calls < Stop)
                        steps = stop;
                }
                std::string read = Read(path);
                std::string at = std::string(refused ? "refused, " : "") +
                                 (kill ? "killed" : "failed") + " at call " + std::to_string(stop);
                EXPECT_TRUE(read == Old || read == New) << at << ": " << read;
                if (result == 0) {
                    EXPECT_EQ(read, New) << at;
                }
                const std::string newer = "travok journal 1\nnewer\n";
                ASSERT_EQ(ReplaceSmallFile(path, newer), 0) << at << ": " << strerror(errno);
                EXPECT_EQ(Read(path), newer) << at;
                EXPECT_EQ(Names(dir), std::set<std::string>{"travok.journal"}) << at;
                if (steps != 0)
                    break;
            }
            // Each of the four steps renames or removes, and flushes.
            EXPECT_GE(steps, 8);
        }
}

// What a power cut on FAT can leave of each step, and what is read then.
TEST(SmallFile, ReadsTheWholeCopyBesideADamagedOne) {
    std::string whole = New + SmallFileEnd(New);
    std::string before = Old + SmallFileEnd(Old);
    std::string garbage(whole.size(), '\xF6');
    struct Case {
        const char* what;
        const char* name; // nullptr: none
        std::string nameBytes;
        const char* next;
        std::string nextBytes;
        std::string read;
    } cases[] = {
        {"a 0-byte name beside a whole copy", "", "", "", whole, New},
        {"a name holding freed clusters beside a whole copy", "", garbage, "", whole, New},
        {"the old contents cut short beside a whole copy", "", before.substr(0, 10), "", whole,
         New},
        {"the whole copy alone", nullptr, "", "", whole, New},
        {"a 0-byte copy beside the old contents", "", before, "", "", Old},
        {"a copy cut short beside the old contents", "", before, "", whole.substr(0, 20), Old},
        {"a copy cut inside its end line", "", before, "", whole.substr(0, whole.size() - 3), Old},
        {"a copy holding freed clusters", "", before, "", garbage, Old},
        {"a copy of another length", "", before, "", New + "x" + SmallFileEnd(New), Old},
        {"a file written before there were end lines", "", Old, nullptr, "", Old},
        {"its leftover copy without an end line", "", Old, "", New, Old},
        {"an end line that does not match", "", Old + SmallFileEnd(New), nullptr, "",
         "error " + std::string(strerror(EIO))},
    };
    for (const Case& c : cases) {
        ScratchDir dir;
        std::string path = dir / "travok.state";
        if (c.name)
            dir.File("travok.state", c.nameBytes);
        if (c.next)
            dir.File("travok.state.new", c.nextBytes);
        EXPECT_EQ(Read(path), c.read) << c.what;
        // The next write settles what it finds.
        const std::string next = "travok state 1\nfocus 6c656674\n";
        ASSERT_EQ(ReplaceSmallFile(path, next), 0) << c.what << ": " << strerror(errno);
        EXPECT_EQ(Read(path), next) << c.what;
        EXPECT_EQ(Names(dir), std::set<std::string>{"travok.state"}) << c.what;
        ASSERT_EQ(RemoveSmallFile(path), 0) << c.what;
        EXPECT_TRUE(Names(dir).empty()) << c.what;
    }
}

} // namespace
