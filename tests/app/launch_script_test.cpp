// The launch's shell script, run as a launch runs it (the arguments that
// LaunchArguments builds), with the system's /bin/sh and its tools and, where
// BusyBox is installed, once more with BusyBox's sh and its applets alone, as
// a handheld has them. travok's start file is a stand-in that prints "back"
// with its arguments.

#include "app/launch.h"
#include "app/options.h"
#include "app/state.h"
#include "screen/display.h"

#include "support/scratch_dir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

namespace {

// A shell and the folder of the tools it finds first (empty: PATH as it is).
struct Shell {
    std::string name, path, tools;
};

// An empty answer makes SetUp skip the BusyBox half of the tests rather than fail it.
std::string FindBusybox() {
    for (const char* path : {"/usr/bin/busybox", "/bin/busybox"})
        if (access(path, X_OK) == 0)
            return path;
    return "";
}

// How the script's process ended: what it wrote on its standard output and
// its wait status.
struct Ended {
    std::string output;
    // Stays -1 when Finish had to kill the script; on Linux that value counts neither as an exit
    // nor as an end by a signal, so no check of either kind passes by mistake.
    int status = -1;
};

// The parameter picks the shell, and every test runs once for each. "home" holds the start file,
// "run" the programs launched, and "state" receives the log and the record.
class LaunchScriptTest : public testing::TestWithParam<const char*> {
  protected:
    void SetUp() override {
        dir.Dir("home");
        dir.Dir("state");
        dir.Dir("run");
        dir.Dir("tools");
        // Its line at the end of the output proves that the script got as far as coming back, and
        // shows how the options arrived.
        Executable("home/travok.dge", "echo back \"$@\"\n");
        if (std::string(GetParam()) == "busybox") {
            std::string busybox = FindBusybox();
            if (busybox.empty())
                GTEST_SKIP() << "no BusyBox here";
            // BusyBox chooses its applet by the name it is called by, so one link per tool is
            // enough.
            for (const char* applet : {"sh", "tee", "cat", "mkdir", "mkfifo", "rm", "mv", "sleep",
                                       "sync", "kill", "head", "yes", "printf", "echo", "true"})
                ASSERT_EQ(symlink(busybox.c_str(), (dir / "tools/" + applet).c_str()), 0);
            shell = {"busybox", dir / "tools/sh", dir / "tools"};
        } else {
            shell = {"sh", "/bin/sh", ""};
        }
    }

    void Executable(const std::string& name, const std::string& body) {
        dir.File(name, "#!/bin/sh\n" + body);
        ASSERT_EQ(chmod((dir / name).c_str(), 0755), 0);
    }

    // Starts the script on run/<name> in the background; the standard output
    // is a pipe, whose reading end is closed at once when closedOutput.
    pid_t Start(const std::string& name, const std::string& folder, bool closedOutput = false) {
        int ends[2];
        if (pipe(ends) != 0)
            return -1;
        pid_t child = fork();
        if (child == 0) {
            // While the child held a reading end of its own, a writer would block on the full pipe
            // instead of failing once the test has closed its end.
            close(ends[0]);
            dup2(ends[1], STDOUT_FILENO);
            close(ends[1]);
            // The links come first and the old PATH stays behind them, so a name without a link is
            // still looked up there.
            if (!shell.tools.empty())
                setenv("PATH", (shell.tools + ":" + getenv("PATH")).c_str(), 1);
            // These globals are set after the fork, so the test process keeps its own values and
            // nothing has to be put back.
            ShellPath = shell.path.c_str();
            HomeDir = dir / "home";
            StartOptions = {"-s", "12", "two words"};
            SetStateFolder(folder);
            std::vector<std::string> arguments = LaunchArguments(dir / "run", dir / "run/" + name);
            std::vector<char*> argv;
            // The pointers lead into the strings of arguments, which must stay unchanged until
            // execv.
            for (std::string& a : arguments)
                argv.push_back(&a[0]);
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            // Reached when execv fails. _exit keeps the child from flushing copied buffers or
            // running the test process's exit handlers, and no test expects 120.
            _exit(120);
        }
        close(ends[1]);
        if (closedOutput) {
            close(ends[0]);
            ends[0] = -1;
        }
        // There is one descriptor for the whole fixture, so each Start needs its Finish before the
        // next Start.
        reading = ends[0];
        return child;
    }

    // Reads the output until the script ends, at most `seconds`; then it is
    // killed and the status is -1. What the script left running may hold the
    // output open after it ended.
    Ended Finish(pid_t child, int seconds = 30) {
        Ended run;
        time_t until = time(nullptr) + seconds;
        // An empty pipe must not block the read: a process left running can hold the writing end
        // long after the script is gone.
        if (reading >= 0)
            fcntl(reading, F_SETFL, O_NONBLOCK);
        auto drain = [&] {
            char buffer[65536];
            ssize_t n;
            // Stops at the end of the output (0) as well as at a pipe that is empty for now (-1).
            // Emptying it every round keeps the script from stalling on a full pipe.
            while (reading >= 0 && (n = read(reading, buffer, sizeof buffer)) > 0)
                run.output.append(buffer, n);
        };
        for (;;) {
            drain();
            int status;
            if (waitpid(child, &status, WNOHANG) == child) {
                run.status = status;
                break;
            }
            if (time(nullptr) > until) {
                // The second waitpid collects the killed child, but its status is not kept, so the
                // result says -1.
                kill(child, SIGKILL);
                waitpid(child, &status, 0);
                break;
            }
            usleep(5000);
        }
        // What was written between the last round and the script's end is still in the pipe.
        drain();
        if (reading >= 0)
            close(reading);
        reading = -1;
        return run;
    }

    std::string Record() { return ReadFile(dir / "state/launch.status"); }
    std::string Log() { return ReadFile(dir / "state/launch.log"); }
    std::string RecordOf(int status, const std::string& name) {
        // The slash binds before the plus, so the path is joined first: status 3 for "two lines"
        // gives the fixed first line, then <dir>/run/two lines, then 3, each ended by a newline.
        return "travok launch 1\n" + dir / "run/" + name + "\n" + std::to_string(status) + "\n";
    }

    ScratchDir dir;
    Shell shell;
    int reading = -1;
};

bool Exited(int status, int code) {
    return WIFEXITED(status) && WEXITSTATUS(status) == code;
}

// The program's 3 goes into the record while the script ends with the start file's 0. Both output
// streams arrive in the order written, and the last check finds no helper files left in the state
// folder.
TEST_P(LaunchScriptTest, PassesTheOutputOnKeepsItInTheLogAndComesBackWithTheOptions) {
    Executable("run/two lines", "echo one\necho two >&2\npwd -P\nexit 3\n");
    Ended run = Finish(Start("two lines", dir / "state"));
    EXPECT_TRUE(Exited(run.status, 0)) << run.status;
    std::string said = "one\ntwo\n" + dir / "run" + "\n";
    EXPECT_EQ(run.output, said + "back -s 12 two words\n");
    EXPECT_EQ(Log(), said);
    EXPECT_EQ(Record(), RecordOf(3, "two lines"));
    EXPECT_EQ(NamesIn(dir / "state"), (std::vector<std::string>{"launch.log", "launch.status"}));
}

// The shell's own codes are expected: 126 for what is found but cannot be run, 127 for what is not
// found. The complaint must reach the output as well as the log.
TEST_P(LaunchScriptTest, WhatCannotRunIsRecordedWithTheShellsComplaint) {
    dir.File("run/not a program", "echo never\n");
    dir.Dir("run/folder");
    struct Case {
        const char* name;
        int status;
        const char* complaint;
    } cases[] = {
        {"not a program", 126, "Permission denied"},
        {"folder/", 126, "Permission denied"},
        {"missing", 127, "not found"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ended run = Finish(Start(c.name, dir / "state"));
        EXPECT_EQ(Record(), RecordOf(c.status, c.name));
        EXPECT_NE(Log().find(c.complaint), std::string::npos) << Log();
        EXPECT_EQ(run.output, Log() + "back -s 12 two words\n");
    }
}

TEST_P(LaunchScriptTest, AClosedStandardOutputHarmsNeitherTheProgramNorTheLog) {
    // Writes well past what a pipe holds, after its reader is gone; the second
    // goes on past the log's end too, when neither output takes any more.
    Executable("run/talks", "sleep 0.2\ni=0\nwhile [ $i -lt 3000 ]; do echo line $i; i=$((i + 1)); "
                            "done\necho done >&2\n");
    Executable("run/chatty", "sleep 0.2\nyes 0123456789abcdef | head -c 3145728\necho done\n");
    Ended run = Finish(Start("talks", dir / "state", true));
    EXPECT_EQ(Record(), RecordOf(0, "talks"));
    std::string log = Log();
    EXPECT_EQ(log.substr(0, 7), "line 0\n");
    EXPECT_EQ(log.substr(log.size() - 15), "line 2999\ndone\n");

    run = Finish(Start("chatty", dir / "state", true));
    EXPECT_EQ(Record(), RecordOf(0, "chatty")); // not 141, SIGPIPE's
    EXPECT_EQ(Log().size(), static_cast<size_t>(LaunchLogLimit));
}

TEST_P(LaunchScriptTest, TheLogStopsAt1MiBWhileTheOutputGoesOn) {
    Executable("run/chatty", "yes 0123456789abcdefghijklmnopqrstuvwxyz | head -c 2097152\n");
    Ended run = Finish(Start("chatty", dir / "state"));
    EXPECT_EQ(Record(), RecordOf(0, "chatty"));
    std::string all;
    // A line has 37 bytes, so 2097152 bytes are 56679 whole lines and 29 bytes of another. The
    // output therefore breaks off inside a line and "back" follows it directly.
    while (all.size() < 2097152)
        all += "0123456789abcdefghijklmnopqrstuvwxyz\n";
    all.resize(2097152);
    EXPECT_TRUE(run.output == all + "back -s 12 two words\n") << run.output.size();
    std::string log = Log();
    EXPECT_EQ(log.size(), static_cast<size_t>(LaunchLogLimit));
    EXPECT_TRUE(log == all.substr(0, LaunchLogLimit));
}

// The signal goes to the script's process alone, so the program gets it only if the script hands
// it on. 143 is 128 + 15, an end by SIGTERM; the second program catches the signal and its own 7
// is recorded.
TEST_P(LaunchScriptTest, SigtermIsPassedOnRecordedAndEndsWithoutComingBack) {
    struct Case {
        const char* name;
        const char* body;
        int status;
    } cases[] = {
        {"loops", "echo started\nwhile :; do sleep 0.05; done\n", 143},
        {"cleans up",
         "trap 'echo cleaning; exit 7' TERM\necho started\nwhile :; do sleep 0.05; done\n", 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Executable(std::string("run/") + c.name, c.body);
        // The log of the case before also says "started" and would end the wait below too early.
        unlink((dir / "state/launch.log").c_str());
        pid_t child = Start(c.name, dir / "state");
        // Waits up to 10 s. The second program sets its trap before it prints, so once the word is
        // in the log the signal cannot come too early.
        for (int i = 0; i < 1000 && Log().find("started") == std::string::npos; i++)
            usleep(10000);
        ASSERT_NE(Log().find("started"), std::string::npos);
        kill(child, SIGTERM);
        Ended run = Finish(child);
        // The script must end by the signal itself, not by an exit with 143, so that its parent
        // can tell.
        EXPECT_TRUE(WIFSIGNALED(run.status) && WTERMSIG(run.status) == SIGTERM) << run.status;
        EXPECT_EQ(Record(), RecordOf(c.status, c.name));
        EXPECT_EQ(run.output.find("back"), std::string::npos) << run.output;
        EXPECT_EQ(run.output, Log());
    }
}

// The state folder exists here, but the script is given an empty name for it, so neither log nor
// record may appear.
TEST_P(LaunchScriptTest, WithoutAFolderTheOutputGoesOnAndNothingIsWritten) {
    Executable("run/says", "echo said\nexit 4\n");
    Ended run = Finish(Start("says", ""));
    EXPECT_TRUE(Exited(run.status, 0));
    EXPECT_EQ(run.output, "said\nback -s 12 two words\n");
    EXPECT_TRUE(NamesIn(dir / "state").empty());
}

// The background sleep inherits the program's output and keeps it open for 8 s. Finish waits for
// the script's process, not for the end of the output.
TEST_P(LaunchScriptTest, ComesBackWhileWhatTheProgramLeftRunningHoldsItsOutput) {
    Executable("run/leaves", "sleep 8 &\necho left\n");
    Ended run = Finish(Start("leaves", dir / "state"), 20);
    EXPECT_TRUE(Exited(run.status, 0)) << "still running after 20 s";
    EXPECT_EQ(Record(), RecordOf(0, "leaves"));
    EXPECT_EQ(Log(), "left\n");
}

TEST_P(LaunchScriptTest, StartsTravokItselfWithoutItsStartFileAndSaysWhenItCannot) {
    Executable("run/quiet", "exit 0\n");
    ASSERT_EQ(unlink((dir / "home/travok.dge").c_str()), 0);
    Executable("home/travok", "echo itself \"$@\"\n");
    Ended run = Finish(Start("quiet", dir / "state"));
    EXPECT_TRUE(Exited(run.status, 0));
    EXPECT_EQ(run.output, "itself -s 12 two words\n");

    // With neither file left, the script prints one line and ends with 1; the program's own status
    // is in the record all the same.
    ASSERT_EQ(unlink((dir / "home/travok").c_str()), 0);
    run = Finish(Start("quiet", dir / "state"));
    EXPECT_TRUE(Exited(run.status, 1));
    EXPECT_EQ(run.output, "error: cannot start ./travok.dge\n");
    EXPECT_EQ(Record(), RecordOf(0, "quiet"));
}

INSTANTIATE_TEST_SUITE_P(Shells, LaunchScriptTest, testing::Values("sh", "busybox"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             // Names the tests after the shell instead of a running number.
                             return std::string(info.param);
                         });

} // namespace
