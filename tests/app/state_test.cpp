// The state file: what it keeps comes back byte for byte, what is not a
// whole state file is passed over, and a kill while it is written leaves the
// old file or the new one.

#include "app/state.h"

#include "fs/kernel.h"
#include "fs/small_file.h"

#include "support/kernel_calls.h"
#include "support/scratch_dir.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>

namespace {

SavedState Odd() {
    SavedState state;
    state.panes[0] = {"/mnt/card/two\nlines", "caf\xe9 \xff\xfe/"};
    state.panes[1] = {"/mnt/card/ a b ", "file\nwith newline"};
    state.focusedPane = 1;
    state.hideHidden = true;
    state.naturalOrder = true;
    return state;
}

SavedState Plain() {
    SavedState state;
    state.panes[0] = {"/mnt/card", "games/"};
    state.panes[1] = {"/", "../"};
    return state;
}

TEST(State, KeepsAnyBytesOfPathsAndNames) {
    ScratchDir dir;
    ASSERT_EQ(WriteState(dir.Path(), Odd()), 0);
    SavedState read;
    ASSERT_TRUE(ReadState(dir.Path(), read));
    EXPECT_TRUE(read == Odd());
    // A newline in a value never reaches the file as such: a line a setting,
    // and the end line.
    std::string text = ReadFile(dir / StateName);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 9);
}

// The file may lack settings (an older one) or hold some this program does
// not know (a newer one): both read, with the defaults for what is missing.
TEST(State, ReadsOlderAndNewerFiles) {
    SavedState read = Odd();
    ASSERT_TRUE(ParseState("travok state 1\nleft.directory 2f6d6e74\nsort 6e61747572616c\n", read));
    EXPECT_EQ(read.panes[0].directory, "/mnt");
    EXPECT_EQ(read.panes[0].entry, "");
    EXPECT_EQ(read.panes[1].directory, "");
    EXPECT_EQ(read.focusedPane, 0);
    EXPECT_FALSE(read.hideHidden);
    EXPECT_FALSE(read.naturalOrder);
}

TEST(State, PassesOverDamagedFiles) {
    std::string whole = StateText(Plain());
    const char* const damaged[] = {
        "",
        "travok state 1",                        // no newline
        "travok journal 1\nleft.directory 2f\n", // another file
        "travok state 1\nleft.directory 2f",     // the last line cut short
        "travok state 1\nleft.directory 2f6\n",  // half a byte
        "travok state 1\nleft.directory 2g\n",   // not hex
        "travok state 1\nleft.directory 2F\n",   // not as written
        "travok state 1\nleft.directory\n",      // no value
        "travok state 1\n 2f\n",                 // no key
        "travok state 1\nfocus 6d6964646c65\n",  // "middle"
        "travok state 1\nhidden 796573\n",       // "yes"
        "travok state 1\norder 6e616d65\n",      // "name"
        "travok state 1\n\n",                    // an empty line
    };
    for (const char* text : damaged) {
        SavedState read = Odd();
        EXPECT_FALSE(ParseState(text, read)) << text;
        EXPECT_TRUE(read == Odd()) << text;
    }
    // Every cut of a whole file but the whole itself is damaged.
    for (size_t n = 0; n < whole.size(); n++) {
        SavedState read;
        bool ok = ParseState(whole.substr(0, n), read);
        // A cut right after a line's newline is a whole shorter file.
        EXPECT_EQ(ok, n > 0 && whole[n - 1] == '\n') << n;
    }
}

TEST(State, PassesOverAMissingUnreadableOrOversizedFile) {
    ScratchDir dir;
    SavedState read = Odd();
    EXPECT_FALSE(ReadState(dir.Path(), read));
    EXPECT_FALSE(ReadState("", read));
    EXPECT_EQ(WriteState("", Plain()), ENOENT);
    EXPECT_TRUE(read == Odd());

    // A file of StateLimit bytes is read; a larger one is not.
    std::string text = StateText(Plain());
    // A setting this program does not know fills it up; its hex is of whole bytes.
    std::string pad = (StateLimit - text.size()) % 2 == 0 ? "pads " : "pad ";
    std::string file =
        text + pad + std::string(StateLimit - text.size() - pad.size() - 1, '0') + "\n";
    ASSERT_EQ(file.size(), StateLimit);
    dir.File(StateName, file);
    EXPECT_TRUE(ReadState(dir.Path(), read));
    EXPECT_TRUE(read == Plain());
    dir.File(StateName,
             text + pad + std::string(StateLimit - text.size() - pad.size() + 1, '0') + "\n");
    read = Odd();
    EXPECT_FALSE(ReadState(dir.Path(), read));
    EXPECT_TRUE(read == Odd());

    // A folder in the file's place, and a file that cannot be read.
    ASSERT_EQ(unlink((dir / StateName).c_str()), 0);
    dir.Dir(StateName);
    EXPECT_FALSE(ReadState(dir.Path(), read));
    ASSERT_EQ(rmdir((dir / StateName).c_str()), 0);
    dir.File(StateName, text);
    if (geteuid() != 0) {
        ASSERT_EQ(chmod((dir / StateName).c_str(), 0), 0);
        EXPECT_FALSE(ReadState(dir.Path(), read));
    }
}

// The writer is killed before its rename and after it, in a child: the file
// is then the old one or the new one, whole, and the next write goes through.
TEST(State, AKillWhileItIsWrittenLeavesTheOldFileOrTheNew) {
    struct Case {
        const char* when;
        KernelCalls calls;
        bool landed;
    };
    KernelCalls beforeRename = {};
    beforeRename.renameNoReplace = [](const char*, const char*) {
        kill(getpid(), SIGKILL);
        return -1;
    };
    KernelCalls afterRename = {};
    afterRename.flushFileSystem = [](int) {
        kill(getpid(), SIGKILL);
        return -1;
    };
    const Case cases[] = {{"before the rename", beforeRename, false},
                          {"after the rename", afterRename, true}};
    for (const Case& c : cases) {
        ScratchDir dir;
        ASSERT_EQ(WriteState(dir.Path(), Plain()), 0);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            SetKernelCalls(c.calls);
            WriteState(dir.Path(), Odd());
            _exit(0);
        }
        int status;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << c.when;
        SavedState read;
        ASSERT_TRUE(ReadState(dir.Path(), read)) << c.when;
        EXPECT_TRUE(read == (c.landed ? Odd() : Plain())) << c.when;
        ASSERT_EQ(WriteState(dir.Path(), Plain()), 0) << c.when;
        ASSERT_TRUE(ReadState(dir.Path(), read));
        EXPECT_TRUE(read == Plain()) << c.when;
    }
}

} // namespace
