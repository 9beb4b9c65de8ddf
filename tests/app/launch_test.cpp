#include "app/launch.h"

#include "app/browser.h"
#include "screen/format.h"

#include "dialogs/message.h"
#include "screen/display.h"
#include "support/capture.h"
#include "support/entries.h"
#include "support/key_script.h"
#include "support/scratch_dir.h"
#include "support/screen_copy.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

// An executable shell script at a path relative to the directory.
void Script(const ScratchDir& dir, const std::string& name, const std::string& body) {
    dir.File(name, "#!/bin/sh\n" + body);
    ASSERT_EQ(chmod((dir / name).c_str(), 0755), 0);
}

// Makes nested directories under dir whose absolute path is exactly `length`
// characters long, and returns that path relative to dir.
std::string LongDir(const ScratchDir& dir, size_t length) {
    std::string relative;
    size_t at = dir.Path().size();
    while (at < length) {
        size_t left = length - at;
        size_t part = std::min<size_t>(200, left - 1);
        if (left - (part + 1) == 1)
            part--; // a lone character left over could not be a component
        relative += (relative.empty() ? "" : "/") + std::string(part, 'd');
        at += part + 1;
    }
    dir.Dir(relative);
    return relative;
}

std::string CurrentDirectory() {
    char cwd[PathMax];
    return getcwd(cwd, sizeof cwd) ? cwd : "";
}

// How a child process ended: what it printed and its exit status (-1 when a
// signal ended it, 99 when the body returned instead of replacing the child).
struct Ending {
    std::string output;
    int status;
};

// Runs the body in a forked child whose standard output is a fully buffered
// pipe, so that whatever the program leaves unflushed before an exec is lost.
Ending RunInChild(const std::function<void()>& body) {
    int ends[2];
    if (pipe(ends) != 0)
        return {"pipe failed", -2};
    fflush(stdout);
    pid_t child = fork();
    if (child == 0) {
        close(ends[0]);
        dup2(ends[1], STDOUT_FILENO);
        close(ends[1]);
        setvbuf(stdout, nullptr, _IOFBF, BUFSIZ);
        try {
            body();
        } catch (...) {
        }
        fflush(stdout);
        _exit(99);
    }
    close(ends[1]);
    Ending ending{"", -2};
    char buffer[4096];
    ssize_t n;
    while ((n = read(ends[0], buffer, sizeof buffer)) > 0)
        ending.output.append(buffer, n);
    close(ends[0]);
    int status = 0;
    if (child > 0 && waitpid(child, &status, 0) == child)
        ending.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return ending;
}

// Accepts the question: Right selects Ok, A takes it.
KeyScript Accept() {
    return KeyScript().Press({Right}).Press({A});
}

// Runs LaunchEntry in a child that accepts the question, with the real shell
// and a PATH that begins with the given directory.
Ending LaunchInChild(const std::string& paneDir, const std::string& entry, const std::string& bin) {
    return RunInChild([&] {
        setenv("PATH", (bin + ":" + getenv("PATH")).c_str(), 1);
        ShellPath = "/bin/sh";
        ScopedScript play(Accept());
        LaunchEntry(paneDir, entry);
    });
}

// The output without the lines a popup prints first about a text it cannot
// draw (a name that is not UTF-8).
std::string WithoutPopupNotes(const std::string& output) {
    size_t at = 0;
    while (output.compare(at, 7, "error: ") == 0 && output.find('\n', at) != std::string::npos)
        at = output.find('\n', at) + 1;
    return output.substr(at);
}

// Opens the popup and ends the script while it waits, so that Screen still
// shows it.
void LeaveOpen(const KeyScript& script, const std::function<void()>& open) {
    ScopedScript play(script);
    EXPECT_THROW(open(), ScriptEnded);
}

// A browser whose left pane shows `left` and whose right pane shows `right`,
// each holding a script that prints "ran" and the directory it runs in and
// leaves a marker there. A launch that should not happen in the test process
// finds no shell and no start file, and ends it with status 1.
class LaunchTest : public testing::Test {
  protected:
    void SetUp() override {
        savedHome = HomeDir;
        HomeDir = dir / "home";
        ShellPath = noShell.c_str();
        dir.Dir("home");
        dir.Dir("left");
        dir.Dir("right");
        Script(dir, "left/show", "echo ran; pwd -P; echo x > marker\n");
        Script(dir, "right/show", "echo ran; pwd -P; echo x > marker\n");
        ASSERT_EQ(chdir(left.c_str()), 0);
        StdoutCapture out;
        StartBrowser(browser);
        browser.panes[1].path = right;
        RefreshPane(browser.panes[1]);
    }
    void TearDown() override {
        HomeDir = savedHome;
        ShellPath = "/bin/sh";
        (void)!chdir(HomeDir.c_str());
    }

    // Runs one frame per poll of the script; a popup takes polls of its own.
    void Frames(const KeyScript& script) {
        ScopedScript play(script);
        while (PollsLeft() > 0)
            RunFrame(browser);
    }

    ScratchDir dir;
    std::string left = dir / "left", right = dir / "right";
    std::string noShell = dir / "no-shell";
    std::string savedHome;
    Browser browser;
};

// Select held, A pressed while it is held, and Select let go.
KeyScript SelectA() {
    return KeyScript().Hold({Select}).Hold({Select, A}).Idle();
}

TEST_F(LaunchTest, AsksAboutTheEntryAsListed) {
    for (std::string entry : {"show", "sub/", "../"}) {
        SCOPED_TRACE(entry);
        PaintPattern();
        LeaveOpen(KeyScript().Idle(), [] { AskConfirm(150, 100, "execute \"x\"  Ok?"); });
        std::vector<Uint8> otherQuestion = ScreenBytes();
        PaintPattern();
        std::string question = "execute \"" + entry + "\"  Ok?";
        LeaveOpen(KeyScript().Idle(), [&] { AskConfirm(150, 100, question.c_str()); });
        std::vector<Uint8> expected = ScreenBytes();
        ASSERT_NE(expected, otherQuestion);

        PaintPattern();
        LeaveOpen(KeyScript().Idle(), [&] { LaunchEntry(browser.panes[0].path, entry); });
        EXPECT_EQ(ScreenBytes(), expected);
    }
}

TEST_F(LaunchTest, DecliningLeavesPanesFocusCursorAndScreenAsTheyWere) {
    struct Case {
        const char* what;
        KeyScript script;
    } cases[] = {
        {"A on Cancel", SelectA().Press({A})},
        {"B", SelectA().Press({B})},
        {"Right, Left, A", SelectA().Press({Right}).Press({Left}).Press({A})},
        {"Right, B", SelectA().Press({Right}).Press({B})},
    };
    Frames(KeyScript().Press({Right}).Press({Down}).Idle());
    ASSERT_EQ(SelectedName(browser.panes[1]), "show");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A mark that only a redraw of the panes wipes out.
        SDL_Rect mark = {300, 200, 4, 4};
        SDL_FillRect(Screen, &mark, SDL_MapRGB(Screen->format, 0, 255, 0));
        std::vector<Uint8> before = ScreenBytes();
        StdoutCapture out;
        Frames(KeyScript(c.script).Idle());
        EXPECT_EQ(ScreenBytes(), before);
        EXPECT_EQ(out.Text(), "");
        EXPECT_EQ(browser.focusedPane, 1);
        EXPECT_EQ(browser.panes[1].cursorRow, 1);
        EXPECT_EQ(browser.panes[0].path, left);
        EXPECT_EQ(browser.panes[1].path, right);
        EXPECT_EQ(NamesOf(browser.panes[1].entries), (EntryNames{"../", "show"}));
        EXPECT_EQ(CurrentDirectory(), left);
        EXPECT_NE(Screen, nullptr);
        EXPECT_FALSE(Exists(right + "/marker"));
    }
}

TEST_F(LaunchTest, SelectWithAOnAPaneWithNoEntriesAsksNothing) {
    browser.panes[0].entries.clear();
    browser.panes[0].entryCount = 0;
    ScopedScript play(SelectA().Idle());
    for (int frame = 1; frame <= 4; frame++) {
        RunFrame(browser); // a question would wait past the end of the script
        EXPECT_EQ(PollsTaken(), frame);
    }
}

TEST_F(LaunchTest, RefusesAFullPathLongerThanTheBufferAndLaunchesNothing) {
    std::string longDir = dir / LongDir(dir, TextBufferSize - 5); // with "/show": 527
    Script(dir, longDir.substr(dir.Path().size() + 1) + "/show", "echo x > marker\n");
    ASSERT_EQ((longDir + "/show").size(), 527u);

    PaintPattern();
    LeaveOpen(KeyScript().Idle(), [] { ShowError("path too long"); });
    std::vector<Uint8> refusal = ScreenBytes();
    PaintPattern();
    LeaveOpen(Accept().Idle(), [&] { LaunchEntry(longDir, "show"); });
    EXPECT_EQ(ScreenBytes(), refusal);

    PaintPattern();
    std::vector<Uint8> before = ScreenBytes();
    StdoutCapture out;
    {
        ScopedScript play(Accept().Press({A}));
        LaunchEntry(longDir, "show");
    }
    EXPECT_EQ(ScreenBytes(), before);
    EXPECT_EQ(out.Text(), "");
    EXPECT_EQ(CurrentDirectory(), left);
    EXPECT_NE(Screen, nullptr);
    EXPECT_FALSE(Exists(longDir + "/marker"));
}

TEST_F(LaunchTest, RunsTheSelectedEntryInTheFocusedPanesDirectory) {
    Ending ending = RunInChild([&] {
        ShellPath = "/bin/sh";
        Frames(KeyScript()
                   .Press({Right})
                   .Press({Down})
                   .Hold({Select})
                   .Hold({Select, A})
                   .Idle()
                   .Press({Right})
                   .Press({A}));
    });
    EXPECT_EQ(ending.status, 0);
    EXPECT_EQ(ending.output, "execute: " + right + "/show\nsync disc\nran\n" + right + "\n");
    EXPECT_TRUE(Exists(right + "/marker"));
    EXPECT_FALSE(Exists(left + "/marker"));
    // The state was saved before the launch: both panes and the focus.
    SavedState saved;
    ASSERT_TRUE(ReadState(StateFolder(), saved));
    EXPECT_EQ(saved.panes[0].directory, left);
    EXPECT_EQ(saved.panes[0].entry, "../");
    EXPECT_EQ(saved.panes[1].directory, right);
    EXPECT_EQ(saved.panes[1].entry, "show");
    EXPECT_EQ(saved.focusedPane, 1);
}

TEST_F(LaunchTest, RunsExactlyTheNamedFileWhateverItsPathHolds) {
    // A command that must never run: every awkward name below would run it
    // if the shell split, expanded or substituted the path.
    dir.Dir("bin");
    Script(dir, "bin/canary", "touch '" + dir / "CANARY" + "'\n");
    struct Case {
        std::string paneDir; // relative to the scratch directory
        std::string entry;
        int status; // 126: the shell was handed a directory
    } cases[] = {
        {"names", "two  blanks", 0},
        {"names", "it's", 0},
        {"names", "'; canary; '", 0},
        {"names", "\"; canary; \"", 0},
        {"names", "semi;canary", 0},
        {"names", "pipe|canary&", 0},
        {"names", "$(canary)", 0},
        {"names", "`canary`", 0},
        {"names", "$PATH", 0},
        {"names", "back\\slash\\", 0},
        {"names", "line\ncanary", 0},
        {"names", "caf\xE9 \xFF\xFE", 0},
        {"a b;'c'$(canary)`canary`\n\xFF", "run", 0},
        {LongDir(dir, TextBufferSize - 1 - 4).substr(dir.Path().size() + 1), "run", 0},
        {"names", "sub/", 126},
        {"names", "../", 126},
    };
    for (const Case& c : cases) {
        std::string paneDir = dir / c.paneDir;
        std::string path = paneDir + "/" + c.entry;
        SCOPED_TRACE(path);
        dir.Dir(c.paneDir);
        if (c.status == 0)
            Script(dir, c.paneDir + "/" + c.entry, "echo ran; pwd -P\n");
        else
            dir.Dir(c.paneDir + "/" + c.entry);
        ASSERT_LE(path.size(), 526u);

        Ending ending = LaunchInChild(paneDir, c.entry, dir / "bin");
        EXPECT_EQ(ending.status, c.status);
        std::string ran = c.status == 0 ? "ran\n" + paneDir + "\n" : "";
        EXPECT_EQ(WithoutPopupNotes(ending.output), "execute: " + path + "\nsync disc\n" + ran);
        EXPECT_FALSE(Exists(dir / "CANARY"));
    }
}

TEST_F(LaunchTest, WhenTheShellCannotStartRunsTheStartFileInHomeDir) {
    Script(dir, "home/travok.dge", "echo relaunched \"$0\" $#; pwd -P\n");
    // Start files where the launch stands must not be taken for it.
    Script(dir, "left/travok.dge", "echo wrong start file\n");
    Script(dir, "right/travok.dge", "echo wrong start file\n");
    Ending ending = RunInChild([&] {
        ScopedScript play(Accept());
        LaunchEntry(browser.panes[1].path, "show");
    });
    EXPECT_EQ(ending.status, 0);
    EXPECT_EQ(ending.output, "execute: " + right + "/show\nsync disc\nrelaunched ./travok.dge 0\n" +
                                 dir / "home" + "\n");
    EXPECT_FALSE(Exists(right + "/marker"));
}

TEST_F(LaunchTest, WhenTheRelaunchFailsTooEndsWithStatus1AfterOneLine) {
    Script(dir, "left/travok.dge", "echo wrong start file\n");
    Script(dir, "right/travok.dge", "echo wrong start file\n");
    struct Case {
        const char* what;
        std::string home;
    } cases[] = {
        {"no start file", dir / "home"},
        {"start file not executable", dir / "home-not-executable"},
        {"HomeDir gone", dir / "gone"},
    };
    dir.Dir("home-not-executable");
    dir.File("home-not-executable/travok.dge", "#!/bin/sh\necho relaunched\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Ending ending = RunInChild([&] {
            HomeDir = c.home;
            ScopedScript play(Accept());
            LaunchEntry(browser.panes[1].path, "show");
        });
        EXPECT_EQ(ending.status, 1);
        EXPECT_EQ(ending.output,
                  "execute: " + right + "/show\nsync disc\nerror: cannot start ./travok.dge\n");
    }
}

} // namespace
