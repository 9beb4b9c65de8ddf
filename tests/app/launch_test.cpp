/*
 * Follows a launch from the question in the browser, through the shell, to the message shown after
 * coming back. A launch that goes through replaces its process, so those run in a forked child by
 * way of RunInChild, and the tests judge them by the child's output, its exit status and the files
 * it leaves. Declined and refused launches run in the test process, where the screen's bytes
 * before and after can be compared. LaunchTest points the global HomeDir, ShellPath and state
 * folder into a scratch directory and must put them back afterwards. The tests at the end need no
 * process at all: they feed records and logs straight to the code that reads and shows them.
 */
#include "app/launch.h"

#include "app/browser.h"
#include "app/options.h"
#include "screen/format.h"
#include "screen/text.h"

#include "dialogs/message.h"
#include "screen/display.h"
#include "support/capture.h"
#include "support/entries.h"
#include "support/key_script.h"
#include "support/popup_record.h"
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
    // A failed assertion leaves this helper but not the test that called it.
    ASSERT_EQ(chmod((dir / name).c_str(), 0755), 0);
}

// Makes nested directories under dir whose absolute path is exactly `length`
// characters long, and returns that path relative to dir.
std::string LongDir(const ScratchDir& dir, size_t length) {
    std::string relative;
    size_t at = dir.Path().size();
    while (at < length) {
        size_t left = length - at;
        // Up to 200 characters, below the 255 that common file systems allow, and one kept for the
        // slash. From a directory of 20 characters to 522, the parts are 200, 200 and 99: 20 + 201
        // + 201 + 100 = 522. With 202 left, a part of 200 would leave one character, so it becomes
        // 199 and the next part is 1. The target must be at least two characters longer than the
        // start.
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
    // An empty string stands for a failure and equals no directory a test expects.
    return getcwd(cwd, sizeof cwd) ? cwd : "";
}

// How a child process ended: what it printed and its exit status (-1 when a
// signal ended it, 99 when the body returned instead of replacing the child).
struct Ending {
    std::string output;
    // It is -2 when there was no pipe, no child or nothing to wait for.
    int status;
};

// Runs the body in a forked child whose standard output is a fully buffered
// pipe, so that whatever the program leaves unflushed before an exec is lost.
Ending RunInChild(const std::function<void()>& body) {
    int ends[2];
    if (pipe(ends) != 0)
        return {"pipe failed", -2};
    // Text still buffered here would be copied into the child and come out a second time, in the
    // pipe.
    fflush(stdout);
    pid_t child = fork();
    if (child == 0) {
        close(ends[0]);
        dup2(ends[1], STDOUT_FILENO);
        close(ends[1]);
        setvbuf(stdout, nullptr, _IOFBF, BUFSIZ);
        // An exception, such as the one that ends a key script, must not climb out of the child
        // into the test framework, which would then go on running tests in two processes. It ends
        // in status 99 like a plain return.
        try {
            body();
        } catch (...) {
        }
        fflush(stdout);
        _exit(99);
    }
    // Without this the loop below would never see the end of the output, because the parent itself
    // would still hold the pipe open.
    close(ends[1]);
    Ending ending{"", -2};
    char buffer[4096];
    ssize_t n;
    // The pipe is read to its end before the wait: a child that fills it would otherwise block
    // while the parent waits for it.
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
        // Set in the child only. The given directory comes first, so a command planted there is
        // found before one of the system's.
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
    // Counts a note only when its line is complete. For "error: a" and "execute: b" on two lines,
    // the position moves from 0 to 9 and stops, as no note begins there.
    while (output.compare(at, 7, "error: ") == 0 && output.find('\n', at) != std::string::npos)
        at = output.find('\n', at) + 1;
    return output.substr(at);
}

// Opens the popup and ends the script while it waits, so that Screen still
// shows it.
void LeaveOpen(const KeyScript& script, const std::function<void()>& open) {
    ScopedScript play(script);
    // If the call returns before the script runs out, no popup was waiting and the test fails.
    EXPECT_THROW(open(), ScriptEnded);
}

// A browser whose left pane shows `left` and whose right pane shows `right`,
// each holding a script that prints "ran" and the directory it runs in and
// leaves a marker there. A launch that should not happen in the test process
// finds no shell and no start file, and ends it with status 1.
class LaunchTest : public testing::Test {
  protected:
    void SetUp() override {
        // Taken before anything is changed, since TearDown restores from these.
        savedHome = HomeDir;
        savedFolder = StateFolder();
        HomeDir = dir / "home";
        // ShellPath only points at the characters of noShell, so it must be set to something else
        // before the fixture is destroyed, as TearDown does.
        ShellPath = noShell.c_str();
        dir.Dir("home");
        dir.Dir("state");
        SetStateFolder(dir / "state");
        StartOptions.clear();
        dir.Dir("left");
        dir.Dir("right");
        Script(dir, "left/show", "echo ran; pwd -P; echo x > marker\n");
        Script(dir, "right/show", "echo ran; pwd -P; echo x > marker\n");
        // The tests compare the current directory with left afterwards, so that a launch that
        // changed it by mistake shows.
        ASSERT_EQ(chdir(left.c_str()), 0);
        StdoutCapture out;
        StartBrowser(browser);
        // The second pane is pointed at its directory by hand and has to be read again for its
        // entries to match.
        browser.panes[1].path = right;
        RefreshPane(browser.panes[1]);
    }
    void TearDown() override {
        // The globals outlive the fixture, and the process must not stay in the scratch directory
        // once the test is over.
        HomeDir = savedHome;
        SetStateFolder(savedFolder);
        ShellPath = "/bin/sh";
        (void)!chdir(HomeDir.c_str());
    }

    // Runs one frame per poll of the script; a popup takes polls of its own.
    void Frames(const KeyScript& script) {
        ScopedScript play(script);
        // Counts polls rather than frames, because a frame that opens a popup uses up several.
        while (PollsLeft() > 0)
            RunFrame(browser);
    }

    // Must come before the strings below, which are built from it; members are initialized in the
    // order they are declared.
    ScratchDir dir;
    std::string left = dir / "left", right = dir / "right";
    std::string noShell = dir / "no-shell";
    std::string savedHome, savedFolder;
    Browser browser;
};

// Select held, A pressed while it is held, and Select let go.
KeyScript SelectA() {
    // Three polls in all, and Select is down before A, so that A is pressed with Select already
    // held.
    return KeyScript().Hold({Select}).Hold({Select, A}).Idle();
}

TEST_F(LaunchTest, AsksAboutTheEntryAsListed) {
    for (std::string entry : {"show", "sub/", "../"}) {
        SCOPED_TRACE(entry);
        PaintPattern();
        // A question with another name is drawn first, to prove that the comparison can tell two
        // names apart at all.
        LeaveOpen(KeyScript().Idle(), [] { AskConfirm(150, 100, "execute \"x\"  Ok?"); });
        std::vector<Uint8> otherQuestion = ScreenBytes();
        PaintPattern();
        std::string question = "execute \"" + entry + "\"  Ok?";
        LeaveOpen(KeyScript().Idle(), [&] { AskConfirm(150, 100, question.c_str()); });
        std::vector<Uint8> expected = ScreenBytes();
        ASSERT_NE(expected, otherQuestion);

        PaintPattern();
        // The pattern is painted again before each popup, so that the pixels around it match and a
        // difference can come only from the popup.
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
    // Moves the focus to the right pane and its cursor from "../" in row 0 to "show" in row 1, so
    // that a reset to the first pane or row would show.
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
        // Equal bytes show both that the popup gave back what it covered and that the panes were
        // not redrawn, since the mark is still there.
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
    // The count is kept beside the list, so both have to be emptied.
    browser.panes[0].entryCount = 0;
    ScopedScript play(SelectA().Idle());
    // The script has four polls, three for the keys and one idle, and each frame must take exactly
    // one.
    for (int frame = 1; frame <= 4; frame++) {
        RunFrame(browser); // a question would wait past the end of the script
        EXPECT_EQ(PollsTaken(), frame);
    }
}

TEST_F(LaunchTest, RefusesAFullPathLongerThanTheBufferAndLaunchesNothing) {
    // The directory takes 522 characters and "/show" 5 more, which is one beyond the 526 that the
    // longest launched path in these tests has.
    std::string longDir = dir / LongDir(dir, TextBufferSize - 5); // with "/show": 527
    Script(dir, longDir.substr(dir.Path().size() + 1) + "/show", "echo x > marker\n");
    ASSERT_EQ((longDir + "/show").size(), 527u);

    PaintPattern();
    LeaveOpen(KeyScript().Idle(), [] { ShowError("path too long"); });
    std::vector<Uint8> refusal = ScreenBytes();
    PaintPattern();
    // Right and A accept the question; the idle poll then finds the refusal open and the script
    // ends there.
    LeaveOpen(Accept().Idle(), [&] { LaunchEntry(longDir, "show"); });
    EXPECT_EQ(ScreenBytes(), refusal);

    PaintPattern();
    std::vector<Uint8> before = ScreenBytes();
    StdoutCapture out;
    {
        // The additional A closes the refusal, so LaunchEntry returns and the test can check that
        // nothing has changed.
        ScopedScript play(Accept().Press({A}));
        LaunchEntry(longDir, "show");
    }
    EXPECT_EQ(ScreenBytes(), before);
    EXPECT_EQ(out.Text(), "");
    EXPECT_EQ(CurrentDirectory(), left);
    EXPECT_NE(Screen, nullptr);
    EXPECT_FALSE(Exists(longDir + "/marker"));
}

TEST_F(LaunchTest, RunsTheSelectedEntryInTheFocusedPanesDirectoryAndComesBack) {
    Script(dir, "home/travok.dge", "echo back \"$@\"; pwd -P\n");
    StartOptions = {"-s", "12", "-f", "a font.ttf"};
    Ending ending = RunInChild([&] {
        // The child needs a real shell; the test process keeps the missing one.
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
    // The order is the point: the two lines printed before the launch, the program's own two, then
    // the start file's two. The last line shows that the start file runs in HomeDir although the
    // program ran in the pane's directory.
    EXPECT_EQ(ending.output, "execute: " + right + "/show\nsync disc\nran\n" + right +
                                 "\nback -s 12 -f a font.ttf\n" + dir / "home" + "\n");
    EXPECT_TRUE(Exists(right + "/marker"));
    EXPECT_FALSE(Exists(left + "/marker"));
    EXPECT_EQ(ReadFile(dir / "state/launch.log"), "ran\n" + right + "\n");
    EXPECT_EQ(ReadFile(dir / "state/launch.status"), "travok launch 1\n" + right + "/show\n0\n");
    // The state was saved before the launch: both panes and the focus.
    SavedState saved;
    // The browser in this process never saw the keys, which were played in the child, so the saved
    // file is what tells of its panes.
    ASSERT_TRUE(ReadState(StateFolder(), saved));
    EXPECT_EQ(saved.panes[0].directory, left);
    EXPECT_EQ(saved.panes[0].entry, "../");
    EXPECT_EQ(saved.panes[1].directory, right);
    EXPECT_EQ(saved.panes[1].entry, "show");
    EXPECT_EQ(saved.focusedPane, 1);
}

TEST_F(LaunchTest, HandsTheShellTheFixedScriptAndEveryPathAsAnArgumentOfItsOwn) {
    StartOptions = {"-f", "my font;rm -rf ~.ttf"};
    for (std::string path : {"/a/run", "/a/it's \"quoted\"; $(x) `y`\nz \xFF", "/a/sub/"}) {
        SCOPED_TRACE(path);
        // After -c and the script, "sh" becomes $0, then come the directory, the path, HomeDir and
        // the state folder as $1 to $4, and the start options last. As no path is pasted into the
        // script's text, none needs quoting, and each must arrive byte for byte.
        EXPECT_EQ(
            LaunchArguments("/a", path),
            (std::vector<std::string>{noShell, "-c", LaunchScript, "sh", "/a", path, dir / "home",
                                      dir / "state", "-f", "my font;rm -rf ~.ttf"}));
    }
}

TEST_F(LaunchTest, RunsExactlyTheNamedFileWhateverItsPathHolds) {
    // A command that must never run: every awkward name below would run it
    // if the shell split, expanded or substituted the path.
    dir.Dir("bin");
    // Its directory goes first in PATH, so a bare "canary" that the shell ran as a command would
    // leave the file CANARY behind.
    Script(dir, "bin/canary", "touch '" + dir / "CANARY" + "'\n");
    Script(dir, "home/travok.dge", "echo back\n");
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
        {"names", "-canary", 0},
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
        // An entry with status 0 gets a script of that very name; one with 126 is made a
        // directory, which the shell finds but cannot run.
        if (c.status == 0)
            Script(dir, c.paneDir + "/" + c.entry, "echo ran; pwd -P\n");
        else
            dir.Dir(c.paneDir + "/" + c.entry);
        // The long directory has 522 characters and "/run" 4, which makes 526, the longest path a
        // launch is given here.
        ASSERT_LE(path.size(), 526u);

        Ending ending = LaunchInChild(paneDir, c.entry, dir / "bin");
        EXPECT_EQ(ending.status, 0);
        std::string log = ReadFile(dir / "state/launch.log");
        // The log holds this case's output alone, so a launch must start it afresh rather than add
        // to the one before.
        if (c.status == 0)
            EXPECT_EQ(log, "ran\n" + paneDir + "\n");
        else
            EXPECT_NE(log.find("Permission denied"), std::string::npos) << log;
        // The complaint is worded by the shell, so the expected output takes it from the log
        // instead of spelling it out.
        EXPECT_EQ(WithoutPopupNotes(ending.output),
                  "execute: " + path + "\nsync disc\n" + log + "back\n");
        EXPECT_EQ(ReadFile(dir / "state/launch.status"),
                  "travok launch 1\n" + path + "\n" + std::to_string(c.status) + "\n");
        // Checked after every case, so that the trace names the path that let the command run.
        EXPECT_FALSE(Exists(dir / "CANARY"));
    }
}

TEST_F(LaunchTest, WhenTheShellCannotStartRunsTheStartFileInHomeDir) {
    Script(dir, "home/travok.dge", "echo relaunched \"$0\" $#; pwd -P\n");
    // Start files where the launch stands must not be taken for it.
    Script(dir, "left/travok.dge", "echo wrong start file\n");
    Script(dir, "right/travok.dge", "echo wrong start file\n");
    // ShellPath still names no shell from SetUp, so starting it fails and the launch falls back to
    // the start file.
    Ending ending = RunInChild([&] {
        ScopedScript play(Accept());
        LaunchEntry(browser.panes[1].path, "show");
    });
    EXPECT_EQ(ending.status, 0);
    // The 0 is the number of arguments: StartOptions is empty here. "$0" shows that the file was
    // started by its relative name, from within HomeDir.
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
    // Written without Script, so it is never made executable.
    dir.File("home-not-executable/travok.dge", "#!/bin/sh\necho relaunched\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Ending ending = RunInChild([&] {
            // Changed in the child, so the next case starts from the fixture's HomeDir again.
            HomeDir = c.home;
            ScopedScript play(Accept());
            LaunchEntry(browser.panes[1].path, "show");
        });
        // Status 1 is the program's own end; had LaunchEntry returned, the child would have ended
        // with 99.
        EXPECT_EQ(ending.status, 1);
        EXPECT_EQ(ending.output,
                  "execute: " + right + "/show\nsync disc\nerror: cannot start ./travok.dge\n");
    }
}

// The status is the last line and the path is all between it and the first line, since a path may
// hold newlines. In "any bytes" the 7 therefore belongs to the path and the 1 is the status. The
// status goes up to 255, so 256 is refused, and a record cut off at any point must not pass for a
// shorter one. The text with a zero byte gives its length, 26, as it would otherwise end at that
// byte.
TEST(LaunchRecord, ReadsWhatTheScriptWritesAndNothingElse) {
    struct Case {
        const char* what;
        std::string text;
        bool read;
        int status;
        std::string path;
    } cases[] = {
        {"status 0", "travok launch 1\n/a/run\n0\n", true, 0, "/a/run"},
        {"status 3", "travok launch 1\n/a/run\n3\n", true, 3, "/a/run"},
        {"a signal", "travok launch 1\n/a/run\n143\n", true, 143, "/a/run"},
        {"highest", "travok launch 1\n/a/run\n255\n", true, 255, "/a/run"},
        {"any bytes", "travok launch 1\n/a/x\n7\ny \xFF\n\n1\n", true, 1, "/a/x\n7\ny \xFF\n"},
        {"a directory", "travok launch 1\n/a/sub/\n126\n", true, 126, "/a/sub/"},
        {"empty", "", false, 0, ""},
        {"cut in the first line", "travok lau", false, 0, ""},
        {"cut after it", "travok launch 1\n", false, 0, ""},
        {"cut in the path", "travok launch 1\n/a/ru", false, 0, ""},
        {"cut after the path", "travok launch 1\n/a/run\n", false, 0, ""},
        {"cut in the status", "travok launch 1\n/a/run\n14", false, 0, ""},
        {"no path", "travok launch 1\n0\n", false, 0, ""},
        {"empty path", "travok launch 1\n\n0\n", false, 0, ""},
        {"another first line", "travok journal 1\n/a/run\n0\n", false, 0, ""},
        {"a later version", "travok launch 2\n/a/run\n0\n", false, 0, ""},
        {"status not a number", "travok launch 1\n/a/run\nx\n", false, 0, ""},
        {"negative status", "travok launch 1\n/a/run\n-1\n", false, 0, ""},
        {"status too large", "travok launch 1\n/a/run\n256\n", false, 0, ""},
        {"status far too large", "travok launch 1\n/a/run\n99999999999999999999\n", false, 0, ""},
        {"blank in the status", "travok launch 1\n/a/run\n 3\n", false, 0, ""},
        {"relative path", "travok launch 1\nrun\n0\n", false, 0, ""},
        {"zero byte", std::string("travok launch 1\n/a/r\0un\n0\n", 26), false, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LaunchRecord record;
        ASSERT_EQ(ParseLaunchRecord(c.text, record), c.read);
        if (c.read) {
            EXPECT_EQ(record.status, c.status);
            EXPECT_EQ(record.path, c.path);
        }
    }
}

// A status above 128 is read as a signal: 143 - 128 = 15 and 137 - 128 = 9, while 128 itself stays
// a status. The name is the last part of the path with its slash, so "/a/sub/" gives "sub/". Blank
// lines are dropped at the end of the log but kept inside it, and a byte that is not UTF-8 becomes
// U+FFFD, the three bytes EF BF BD.
TEST(LaunchReturnText, NamesTheEntryItsEndAndTheLastLinesThatFit) {
    struct Case {
        const char* what;
        LaunchRecord record;
        std::string log;
        std::string text;
    } cases[] = {
        {"two lines",
         {3, "/a/two lines.sh"},
         "one\ntwo\n",
         "two lines.sh\nended with status 3\none\ntwo"},
        {"nothing printed", {0, "/a/quiet"}, "", "quiet\nended with status 0"},
        {"only blank lines at the end", {0, "/a/quiet"}, "\n\r\n\n", "quiet\nended with status 0"},
        {"no newline at the end", {1, "/a/x"}, "half", "x\nended with status 1\nhalf"},
        {"blank lines kept inside", {1, "/a/x"}, "a\n\nb\n\n", "x\nended with status 1\na\n\nb"},
        {"status 128", {128, "/a/x"}, "", "x\nended with status 128"},
        {"SIGTERM", {143, "/a/x"}, "", "x\nended by signal 15"},
        {"SIGKILL", {137, "/a/x"}, "", "x\nended by signal 9"},
        {"a directory",
         {126, "/a/sub/"},
         "sh: 1: /a/sub/: Permission denied\n",
         "sub/\nended with status 126\nsh: 1: /a/sub/: Permission denied"},
        {"the parent", {126, "/a/../"}, "", "../\nended with status 126"},
        {"not UTF-8",
         {0, "/a/caf\xE9"},
         "x\x80y\n\xFF\n",
         "caf\xEF\xBF\xBD\nended with status 0\nx\xEF\xBF\xBDy\n\xEF\xBF\xBD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(LaunchReturnText(c.record, c.log), c.text);
    }
}

TEST(LaunchReturnText, ShowsAsManyOfTheLastLinesAsFitAndTheEndOfALineTooLongForAll) {
    // Far more lines than the message has room for, each different, so that the part shown can be
    // located in the log.
    std::string log;
    for (int i = 1; i <= 200; i++)
        log += "line " + std::to_string(i) + "\n";
    std::string text = LaunchReturnText({0, "/a/many"}, log);
    EXPECT_TRUE(FitsMessage(ReturnWidth, ReturnHeight, text));
    std::string head = "many\nended with status 0\n";
    ASSERT_EQ(text.compare(0, head.size(), head), 0);
    std::string shown = text.substr(head.size());
    EXPECT_EQ(log.substr(log.size() - shown.size() - 1), shown + "\n"); // the last lines, whole
    size_t before = log.rfind('\n', log.size() - shown.size() - 2);
    std::string oneMore = log.substr(before + 1, log.size() - shown.size() - 2 - before);
    EXPECT_FALSE(FitsMessage(ReturnWidth, ReturnHeight, head + oneMore + "\n" + shown));

    // One line that cannot fit even by itself, with an end that can be told from the rest.
    std::string wide(3000, 'w');
    wide += "THE END";
    text = LaunchReturnText({2, "/a/wide"}, "first\n" + wide + "\n");
    EXPECT_TRUE(FitsMessage(ReturnWidth, ReturnHeight, text));
    // The ellipsis follows the head directly, so the earlier line "first" has given way to the end
    // of the last one.
    head = "wide\nended with status 2\n" + std::string(Ellipsis);
    ASSERT_EQ(text.compare(0, head.size(), head), 0);
    std::string end = text.substr(head.size());
    EXPECT_GT(end.size(), 20u);
    EXPECT_EQ(wide.substr(wide.size() - end.size()), end);
    // One more character of the line would no longer fit, so the cut keeps as much as there is
    // room for.
    EXPECT_FALSE(
        FitsMessage(ReturnWidth, ReturnHeight, head + wide.substr(wide.size() - end.size() - 1)));
}

class LaunchReturnTest : public testing::Test {
  protected:
    void Write(const std::string& name, const std::string& bytes) { dir.File(name, bytes); }
    // Returns the popups that were opened and keeps the printed text in a member, so a test can
    // check both after one call.
    Outcome Show() {
        StdoutCapture out;
        Outcome outcome = RunRecorded([&] {
            ShowLaunchReturn(dir.Path());
            return 1;
        });
        printed = out.Text();
        return outcome;
    }
    // Builds the message a test expects, so that the cases differ in its text alone.
    Message Launch(const std::string& text) {
        return {ReturnWidth, ReturnHeight, text, false, "Launch"};
    }

    ScratchDir dir;
    std::string printed;
};

TEST_F(LaunchReturnTest, ShowsTheRecordOnceWithTheEndOfTheLog) {
    // A line of 12288 characters before the last two: they fit whole, so nothing of the long one
    // is shown.
    std::string log(3 * 4096, 'x');
    log += "\nsecond last\nlast\n";
    Write("launch.log", log);
    Write("launch.status", "travok launch 1\n/a/b/two lines\n3\n");
    Outcome outcome = Show();
    EXPECT_TRUE(
        ShowedMessages(outcome, {Launch("two lines\nended with status 3\nsecond last\nlast")}));
    EXPECT_EQ(printed, "");
    EXPECT_EQ(NamesIn(dir.Path()), (std::vector<std::string>{"launch.log"}));
    // The first call removed the record, so the second has nothing to show; the log stays for
    // whoever wants to read it.
    EXPECT_TRUE(ShowedMessages(Show(), {}));
}

TEST_F(LaunchReturnTest, AMissingDamagedOrHugeRecordShowsNothingAndIsRemoved) {
    struct Case {
        const char* what;
        std::string record; // empty: none
    } cases[] = {
        {"missing", ""},
        {"damaged", "travok launch 1\n/a/run\nthree\n"},
        {"huge", "travok launch 1\n/" + std::string(LaunchRecordLimit, 'a') + "\n0\n"},
    };
    Write("launch.log", "said\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // For "missing" no file is written, which the empty string stands for; an empty record
        // file is not tried here.
        if (!c.record.empty())
            Write("launch.status", c.record);
        EXPECT_TRUE(ShowedMessages(Show(), {}));
        EXPECT_EQ(printed, "");
        // The unusable record must be gone as well, or it would be met again at the next start.
        EXPECT_EQ(NamesIn(dir.Path()), (std::vector<std::string>{"launch.log"}));
    }
    // Without a log, only the name and the end.
    ASSERT_EQ(unlink((dir / "launch.log").c_str()), 0);
    // 143 - 128 = 15, and with no log to read the message ends after its second line.
    Write("launch.status", "travok launch 1\n/a/loops\n143\n");
    EXPECT_TRUE(ShowedMessages(Show(), {Launch("loops\nended by signal 15")}));
}

} // namespace
