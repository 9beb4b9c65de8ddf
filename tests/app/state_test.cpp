// The state file: what it keeps comes back byte for byte, what is not a
// whole state file is passed over, and a kill while it is written leaves the
// old file or the new one.

#include "app/state.h"

#include "fs/kernel.h"
#include "fs/slot_file.h"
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
    // A newline in a value never reaches the file as such: a line a setting.
    SlotFile file{dir / StateName};
    std::string text;
    ASSERT_EQ(ReadSlotFile(file, text), 0);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 8);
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

// The writer killed in its flush, or its flush failing: the file then holds
// the old state or the new one, whole, and the next write goes through. A
// file as an older travok wrote it (whole, closed by an end line) is read,
// and written over by the next write.
TEST(State, AKillOrAFailureWhileItIsWrittenLeavesTheOldStateOrTheNew) {
    struct Case {
        const char* when;
        bool older;
        bool kill;
    };
    const Case cases[] = {{"killed in its flush", false, true},
                          {"its flush failing", false, false},
                          {"killed in its flush over an older file", true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.when);
        ScratchDir dir;
        if (c.older)
            ASSERT_EQ(ReplaceSmallFile(dir / StateName, StateText(Plain())), 0);
        else
            ASSERT_EQ(WriteState(dir.Path(), Plain()), 0);
        SavedState read;
        ASSERT_TRUE(ReadState(dir.Path(), read));
        EXPECT_TRUE(read == Plain());
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            KernelCalls calls = {};
            calls.flushFileData = c.kill ? [](int) {
                kill(getpid(), SIGKILL);
                return -1;
            } : [](int) {
                errno = EIO;
                return -1;
            };
            SetKernelCalls(calls);
            _exit(WriteState(dir.Path(), Odd()) == EIO ? 3 : 0);
        }
        int status;
        waitpid(child, &status, 0);
        if (c.kill)
            ASSERT_TRUE(WIFSIGNALED(status));
        else
            ASSERT_EQ(WEXITSTATUS(status), 3); // the failure is told
        ASSERT_TRUE(ReadState(dir.Path(), read));
        EXPECT_TRUE(read == Plain() || read == Odd());
        ASSERT_EQ(WriteState(dir.Path(), Plain()), 0);
        read = Odd();
        ASSERT_TRUE(ReadState(dir.Path(), read));
        EXPECT_TRUE(read == Plain());
    }
}

} // namespace
