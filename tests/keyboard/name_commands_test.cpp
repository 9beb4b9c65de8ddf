#include "keyboard/name_commands.h"

#include "app/browser.h"
#include "dialogs/message.h"
#include "fs/kernel.h"
#include "keyboard/chord_keyboard.h"
#include "screen/display.h"
#include "support/capture.h"
#include "support/chord_typing.h"
#include "support/entries.h"
#include "support/kernel_calls.h"
#include "support/key_script.h"
#include "support/pixels.h"
#include "support/scratch_dir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

namespace {

// A browser on a scratch directory; the commands run from its frame.
class NameCommands : public testing::Test {
  protected:
    void SetUp() override {
        ResetChordKeyboard();
        ASSERT_EQ(chdir(dir.Path().c_str()), 0);
    }
    void TearDown() override {
        FreeKeyboardImages();
        (void)!chdir(HomeDir.c_str());
    }

    void Open(const std::string& where) {
        ASSERT_EQ(chdir(where.c_str()), 0);
        StdoutCapture out;
        StartBrowser(browser);
        ScopedScript play(KeyScript().Idle());
        RunFrame(browser); // the first frame draws the panes
    }

    // One browser frame on the script, which it must use up.
    void Frame(const KeyScript& script) {
        ScopedScript play(script);
        StdoutCapture out;
        RunFrame(browser);
        output += out.Text();
        EXPECT_EQ(PollsLeft(), 0) << "the command ended before its script";
    }

    // One browser frame that ends while an "Error" popup waits.
    void FrameLeavingPopup(const KeyScript& script) {
        ScopedScript play(KeyScript(script).Idle());
        StdoutCapture out;
        EXPECT_THROW(RunFrame(browser), ScriptEnded);
        output += out.Text();
    }

    Pane& pane() { return browser.panes[0]; }

    ScratchDir dir;
    Browser browser;
    std::string output;
};

// The poll in which Select and the button fire, then the text entry: its
// first wait, a first frame with nothing held (which clears the chord memory
// of the Start that ended an earlier entry), the chords, Start and its last wait.
KeyScript NameEntry(Button command, const std::string& typed) {
    KeyScript script = KeyScript().Hold({Select, command}).Idle().Idle();
    int layer = 2 * numsBit + capsBit;
    TypeChords(script, typed, layer);
    return script.Hold({Start}).Idle();
}

// The wait of a message popup, and the press of A that closes it.
KeyScript Acknowledged(KeyScript script) {
    return script.Idle().Hold({A});
}

std::vector<Uint8> RegionBytes(int x, int y, int width, int height) {
    std::vector<Uint8> bytes;
    for (int j = y; j < y + height; j++)
        for (int i = x; i < x + width; i++) {
            Rgb c = PixelAt(i, j);
            bytes.insert(bytes.end(), {Uint8(c.r), Uint8(c.g), Uint8(c.b)});
        }
    return bytes;
}

// Screen shows the "Error" popup with the text, 120 x 80, as ShowMessage
// draws it over anything.
void ExpectErrorPopup(const std::string& text) {
    std::vector<Uint8> shown = RegionBytes(100, 80, 120, 80);
    ScopedScript play(KeyScript().Idle());
    EXPECT_THROW(ShowMessage(120, 80, "Error", text.c_str()), ScriptEnded);
    EXPECT_TRUE(shown == RegionBytes(100, 80, 120, 80)) << "no popup with \"" << text << "\"";
}

// A mark that only a redraw of the panes wipes out.
void Scribble() {
    SDL_Rect r = {300, 200, 4, 4};
    SDL_FillRect(Screen, &r, SDL_MapRGB(Screen->format, 0, 255, 0));
}
bool Scribbled() {
    return PixelAt(301, 201) == Rgb{0, 255, 0};
}

bool IsDirectory(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string Cwd() {
    char cwd[PathMax];
    return getcwd(cwd, sizeof cwd) ? cwd : "";
}

TEST_F(NameCommands, MakeDirectoryWithNothingTypedDoesNothing) {
    dir.File("f1");
    dir.File("f2");
    Open(dir.Path());
    Frame(KeyScript().Hold({Down}));
    Scribble();
    Frame(NameEntry(Y, ""));
    EXPECT_EQ(output, "");
    EXPECT_EQ(pane().cursorRow, 1);
    EXPECT_EQ(NamesOf(pane().entries), (EntryNames{"../", "f1", "f2"}));
    EXPECT_TRUE(Scribbled());
    EXPECT_EQ(Cwd(), pane().path);
}

TEST_F(NameCommands, MakeDirectoryCreatesTheTypedPathInThePanesDirectory) {
    dir.Dir("a");
    Open(dir.Path());
    Frame(KeyScript().Hold({Down}));
    ASSERT_EQ(chdir("/"), 0);
    Frame(NameEntry(Y, "a/b"));
    EXPECT_TRUE(IsDirectory(dir / "a/b"));
    EXPECT_EQ(output, "mkdir: a/b in " + dir.Path() + "\n");
    EXPECT_EQ(NamesOf(pane().entries), (EntryNames{"../", "a/"}));
    EXPECT_EQ(SelectedName(pane()), "a/"); // made elsewhere: the cursor stays

    output.clear();
    mode_t mask = umask(0);
    Frame(NameEntry(Y, "new dir"));
    umask(mask);
    struct stat st;
    ASSERT_EQ(stat((dir / "new dir").c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, 0755u);
    EXPECT_EQ(NamesOf(pane().entries), (EntryNames{"../", "a/", "new dir/"}));
    EXPECT_EQ(SelectedName(pane()), "new dir/");
}

// The new directory is placed where the typed name puts it in the pane's
// own directory, whatever slashes it begins or ends with; one put into
// another directory leaves the cursor where it was.
TEST_F(NameCommands, TheNewDirectoryIsPlacedWhenItIsInThePane) {
    struct Case {
        const char* typed;
        const char* selected;
    } cases[] = {
        {"/lead", "lead/"},
        {"trail/", "trail/"},
        {"../beside", "a/"},
        {"a/inner", "a/"},
    };
    dir.Dir("pane/a");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        Open(dir / "pane");
        PlaceNamed(pane(), "a/");
        Frame(NameEntry(Y, c.typed));
        EXPECT_EQ(SelectedName(pane()), c.selected);
    }
    EXPECT_TRUE(IsDirectory(dir / "beside"));
    EXPECT_TRUE(IsDirectory(dir / "pane/a/inner"));
}

TEST_F(NameCommands, MakeDirectoryReportsWhatItCannotMake) {
    struct Case {
        const char* typed;
        const char* message;
    };
    const Case cases[] = {
        {"file", "\"file\" already exists"},
        {"dangling", "\"dangling\" already exists"},
        {"x/b", "mkdir() failed"},
    };
    dir.File("file", "contents");
    dir.Link("nowhere", "dangling");
    Open(dir.Path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        FrameLeavingPopup(NameEntry(Y, c.typed));
        ExpectErrorPopup(c.message);
    }
    // And closed with A, the browser goes on as before.
    Scribble();
    Frame(Acknowledged(NameEntry(Y, "file")));
    EXPECT_TRUE(Scribbled());
    EXPECT_EQ(output, "");
    EXPECT_EQ(ReadFile(dir / "file"), "contents");
    EXPECT_FALSE(Exists(dir / "x"));
    EXPECT_FALSE(Exists(dir / "nowhere"));
}

TEST_F(NameCommands, RenameRefusesNamesBeginningWithTwoDots) {
    dir.File("..x");
    Open(dir.Path());
    for (int row : {0, 1}) {
        pane().cursorRow = row;
        // No text entry opens: the command's own poll is all it takes.
        Frame(KeyScript().Hold({Select, X}));
    }
    EXPECT_EQ(output, "");
    EXPECT_TRUE(Exists(dir / "..x"));
}

TEST_F(NameCommands, RenameStartsFromTheNameWithoutItsSlash) {
    dir.Dir("docs");
    Open(dir.Path());
    pane().cursorRow = 1;
    Scribble();
    Frame(NameEntry(X, ""));
    EXPECT_EQ(output, "");
    EXPECT_TRUE(Scribbled());
    EXPECT_EQ(pane().cursorRow, 1);

    Frame(NameEntry(X, "2"));
    EXPECT_EQ(output, "rename: docs to docs2\n");
    EXPECT_TRUE(IsDirectory(dir / "docs2"));
    EXPECT_EQ(NamesOf(pane().entries), (EntryNames{"../", "docs2/"}));
    EXPECT_EQ(SelectedName(pane()), "docs2/");
}

TEST_F(NameCommands, RenameListsTheFocusedPaneAgainOnly) {
    dir.File("a", "A");
    dir.File("b");
    Open(dir.Path());
    pane().cursorRow = 1;
    Frame(NameEntry(X, "\bc"));
    EXPECT_EQ(output, "rename: a to c\n");
    EXPECT_EQ(ReadFile(dir / "c"), "A");
    EXPECT_FALSE(Exists(dir / "a"));
    EXPECT_EQ(NamesOf(pane().entries), (EntryNames{"../", "b", "c"}));
    EXPECT_EQ(SelectedName(pane()), "c");
    EXPECT_EQ(NamesOf(browser.panes[1].entries), (EntryNames{"../", "a", "b"}));
}

TEST_F(NameCommands, RenameToParentMovesTheEntryOutOfThePane) {
    dir.Dir("sub");
    dir.File("sub/f", "F");
    Open(dir / "sub");
    pane().cursorRow = 1;
    Frame(NameEntry(X, "\b../x"));
    EXPECT_EQ(output, "rename: f to ../x\n");
    EXPECT_EQ(ReadFile(dir / "x"), "F");
    EXPECT_EQ(NamesOf(pane().entries), (EntryNames{"../"}));
}

TEST_F(NameCommands, RenameNeverReplacesAnExistingName) {
    dir.File("a", "A");
    dir.File("b", "B");
    dir.Link("nowhere", "dangling");
    Open(dir.Path());
    for (const char* typed : {"\bb", "\bdangling"}) {
        SCOPED_TRACE(typed);
        pane().cursorRow = 1; // "a"
        FrameLeavingPopup(NameEntry(X, typed));
        std::string name = std::string(typed + 1);
        ExpectErrorPopup("\"" + name + "\" already exists");
    }
    EXPECT_EQ(output, "");
    EXPECT_EQ(ReadFile(dir / "a"), "A");
    EXPECT_EQ(ReadFile(dir / "b"), "B");
    EXPECT_FALSE(Exists(dir / "nowhere"));
}

TEST_F(NameCommands, RenameReportsAFailedRename) {
    dir.File("a");
    Open(dir.Path());
    pane().cursorRow = 1;
    FrameLeavingPopup(NameEntry(X, "\bno/such"));
    ExpectErrorPopup("rename() failed");
    EXPECT_EQ(output, "rename: a to no/such\n");
    EXPECT_TRUE(Exists(dir / "a"));
}

std::vector<std::string> Calls;

// On FAT a renamed entry is whole on the card only once its file system is
// flushed after the rename; a flush that fails leaves it renamed and says so.
TEST_F(NameCommands, RenameFlushesTheFileSystemAfterwards) {
    KernelCalls calls = {};
    calls.renameNoReplace = [](const char* from, const char* to) {
        Calls.push_back("rename");
        return KernelRenameNoReplace(from, to);
    };
    calls.flushFileSystem = [](int fd) {
        Calls.push_back("flush file system");
        if (Calls.size() > 3) {
            errno = EIO;
            return -1;
        }
        return KernelFlushFileSystem(fd);
    };
    calls.flushDirectory = [](int fd) {
        Calls.push_back("flush directory");
        return KernelFlushDirectory(fd);
    };
    ScopedKernelCalls seam(calls);
    Calls.clear();
    dir.File("a", "A");
    Open(dir.Path());
    pane().cursorRow = 1;
    Frame(NameEntry(X, "\bb"));
    EXPECT_EQ(Calls, (std::vector<std::string>{"rename", "flush file system", "flush directory"}));
    EXPECT_EQ(ReadFile(dir / "b"), "A");

    pane().cursorRow = 1;
    FrameLeavingPopup(NameEntry(X, "\bc"));
    EXPECT_EQ(ReadFile(dir / "c"), "A");
    std::vector<Uint8> shown = RegionBytes(40, 60, 240, 120);
    ScopedScript play(KeyScript().Idle());
    std::string text = dir / "c\nrenamed, but the card did not confirm it: Input/output error";
    EXPECT_THROW(ShowMessage(240, 120, "Error", text.c_str()), ScriptEnded);
    EXPECT_TRUE(shown == RegionBytes(40, 60, 240, 120)) << "no popup with \"" << text << "\"";
}

TEST_F(NameCommands, ANameBeginningWithASlashStaysInThePanesDirectory) {
    // The names lie below a directory that the root has not, so that a
    // command that took them from the root fails instead of writing there.
    dir.Dir("tq");
    dir.File("tq/b");
    dir.File("a", "A");
    Open(dir.Path());
    Frame(NameEntry(Y, "/tq/new"));
    EXPECT_TRUE(IsDirectory(dir / "tq/new"));
    EXPECT_EQ(output, "mkdir: /tq/new in " + dir.Path() + "\n");

    output.clear();
    pane().cursorRow = 2; // "a"
    FrameLeavingPopup(NameEntry(X, "\b/tq/b"));
    ExpectErrorPopup("\"/tq/b\" already exists");
    pane().cursorRow = 2;
    Frame(NameEntry(X, "\b/tq/x"));
    EXPECT_EQ(output, "rename: a to /tq/x\n");
    EXPECT_EQ(ReadFile(dir / "tq/x"), "A");
    EXPECT_EQ(NamesOf(pane().entries), (EntryNames{"../", "tq/"}));
}

TEST_F(NameCommands, ANameTooLongToJoinToThePanesDirectoryIsRefused) {
    // A pane deep enough that the directory, a slash and 200 more bytes pass
    // PathMax, which the kernel itself would still take.
    std::string deep;
    while (dir.Path().size() + deep.size() < PathMax - 200)
        deep += "/" + std::string(150, 'd');
    dir.Dir(deep.substr(1));
    dir.File(deep.substr(1) + "/f");
    Open(dir.Path() + deep);
    const std::string longName = std::string(200, 'n');
    FrameLeavingPopup(NameEntry(Y, longName));
    ExpectErrorPopup("path too long");
    pane().cursorRow = 1; // "f"
    FrameLeavingPopup(NameEntry(X, "\b" + longName));
    ExpectErrorPopup("path too long");
    EXPECT_EQ(output, "");
    EXPECT_EQ(NamesOf(pane().entries), (EntryNames{"../", "f"}));
    EXPECT_TRUE(Exists(dir.Path() + deep + "/f"));
}

TEST_F(NameCommands, NothingIsMadeOrRenamedWhenThePanesDirectoryIsGone) {
    dir.Dir("gone");
    dir.File("gone/f");
    Open(dir / "gone");
    pane().cursorRow = 1;
    dir.File("f"); // a name the rename would find in the wrong directory
    ASSERT_EQ(chdir(dir.Path().c_str()), 0);
    ASSERT_EQ(unlink((dir / "gone/f").c_str()), 0);
    ASSERT_EQ(rmdir((dir / "gone").c_str()), 0);

    FrameLeavingPopup(NameEntry(Y, "x"));
    ExpectErrorPopup("chdir() failed");
    FrameLeavingPopup(NameEntry(X, "\bg"));
    ExpectErrorPopup("chdir() failed");
    EXPECT_EQ(output, "");
    EXPECT_FALSE(Exists(dir / "x"));
    EXPECT_TRUE(Exists(dir / "f"));
    EXPECT_FALSE(Exists(dir / "g"));
}

} // namespace
