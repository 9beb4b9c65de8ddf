#include "fileops/commands.h"

#include "app/browser.h"
#include "dialogs/help.h"
#include "fileops/copy.h"
#include "fileops/progress.h"
#include "input/key_source.h"
#include "screen/display.h"
#include "support/capture.h"
#include "support/entries.h"
#include "support/kernel_calls.h"
#include "support/key_script.h"
#include "support/pixels.h"
#include "support/popup_record.h"
#include "support/scratch_dir.h"
#include "support/screen_copy.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

// A browser with the left pane in left/ and the right pane in right/ of a
// scratch directory, run one frame at a time.
class CommandsTest : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(chdir(dir.Path().c_str()), 0);
        dir.Dir("left");
        dir.Dir("right");
        StdoutCapture out;
        StartBrowser(browser);
        Show(left(), dir / "left");
        Show(right(), dir / "right");
    }
    void TearDown() override { (void)!chdir(HomeDir.c_str()); }

    void Show(Pane& pane, const std::string& path) {
        pane.path = path;
        RefreshPane(pane);
    }
    // Puts the cursor of the pane on the entry.
    void Pick(Pane& pane, const std::string& name) {
        RefreshPane(pane);
        for (int i = 0; i < pane.entryCount; i++)
            if (pane.entries[i] == std::string(name))
                pane.cursorRow = i;
        ASSERT_EQ(SelectedName(pane), name);
    }

    // Marks the entries of the pane, listed afresh, with Start on each.
    void Mark(Pane& pane, const std::vector<std::string>& names) {
        RefreshPane(pane);
        for (const std::string& name : names) {
            for (int i = 0; i < pane.entryCount; i++)
                if (pane.entries[i] == name)
                    pane.cursorRow = i;
            ASSERT_EQ(SelectedName(pane), name);
            ToggleMark(pane);
        }
        ASSERT_EQ(pane.markCount, static_cast<int>(names.size()));
    }
    // The lines of a copy or move of the names from the left pane to the right.
    std::string Lines(const char* verb, const std::vector<std::string>& names) {
        std::string lines;
        for (const std::string& name : names)
            lines += std::string(verb) + ": " + name + " from " + Left() + " to " + Right() + "\n";
        return lines;
    }

    // One frame whose poll holds the first buttons, then the given polls,
    // after which every popup is recorded and answered with A. The screen
    // carries a mark that only a redraw of the panes wipes out.
    Outcome Frame(std::vector<Held> polls) {
        RunFrame(browser); // settle the screen: panes drawn, no redraw pending
        SDL_Rect mark = {300, 200, 4, 4};
        SDL_FillRect(Screen, &mark, SDL_MapRGB(Screen->format, 0, 255, 0));
        before = ScreenBytes();
        StdoutCapture out;
        Outcome outcome = RunRecorded([&] { return (RunFrame(browser), 1); }, polls);
        output = out.Text();
        redrawn = PixelAt(301, 201) != Rgb{0, 255, 0};
        return outcome;
    }

    Pane& left() { return browser.panes[0]; }
    Pane& right() { return browser.panes[1]; }
    std::string Left() { return dir / "left"; }
    std::string Right() { return dir / "right"; }

    ScratchDir dir;
    Browser browser;
    std::string output;
    std::vector<Uint8> before; // the screen as the frame began
    bool redrawn = false;
};

const std::vector<Held> DeleteConfirmed = {{Select, B}, {Right}, {A}};

TEST_F(CommandsTest, GuardsDoNothing) {
    dir.File("left/..dots", "x");
    dir.File("left/file", "x");
    struct Case {
        const char* what;
        const char* entry; // selected, or null for a pane with no entries
        std::vector<Held> polls;
    } cases[] = {
        {"delete ../", "../", {{Select, B}}},
        {"delete ..dots", "..dots", {{Select, B}}},
        {"delete in an empty pane", nullptr, {{Select, B}}},
        {"copy ../", "../", {{Y}}},
        {"copy ..dots", "..dots", {{Y}}},
        {"copy from an empty pane", nullptr, {{Y}}},
        {"move ../", "../", {{X}}},
        {"move ..dots", "..dots", {{X}}},
        {"move from an empty pane", nullptr, {{X}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.entry) {
            Pick(left(), c.entry);
        } else {
            left().entries.clear();
            left().entryCount = 0;
        }
        int cursor = left().cursorRow;
        Outcome out = Frame(c.polls);
        EXPECT_TRUE(ShowedMessages(out, {}));
        EXPECT_EQ(output, "");
        EXPECT_FALSE(redrawn);
        EXPECT_EQ(left().cursorRow, cursor);
        EXPECT_TRUE(Exists(Left() + "/..dots"));
        EXPECT_TRUE(Exists(Left() + "/file"));
        EXPECT_FALSE(Exists(Right() + "/file"));
    }
}

TEST_F(CommandsTest, CopyRefreshesTheTargetPaneOnly) {
    dir.File("left/a", "a");
    dir.File("left/file", "data");
    dir.File("right/x");
    Pick(left(), "file");
    Pick(right(), "x");
    Outcome out = Frame({{Y}});
    EXPECT_TRUE(ShowedMessages(out, {}));
    EXPECT_EQ(output, "copy: file from " + Left() + " to " + Right() + "\n");
    EXPECT_EQ(ReadFile(Right() + "/file"), "data");
    EXPECT_EQ(NamesOf(right().entries), (EntryNames{"../", "file", "x"}));
    EXPECT_EQ(SelectedName(right()), "file"); // the copy is placed
    EXPECT_EQ(SelectedName(left()), "file");
    EXPECT_TRUE(redrawn);
    // The redraw at the end of the frame took the "Copying" popup away.
    EXPECT_FALSE(AllPixels(BarX, BarY(), BarWidth, BarHeight, {50, 50, 50, 0}));

    // A failed copy still refreshes the target pane, whose cursor stays:
    // the entry in the way is not placed.
    Pick(right(), "x");
    out = Frame({{Y}});
    EXPECT_TRUE(ShowedMessages(out, {WithPath(Right() + "/file already exists")}));
    EXPECT_EQ(output, "copy: file from " + Left() + " to " + Right() + "\n");
    EXPECT_EQ(SelectedName(right()), "x");
    EXPECT_EQ(SelectedName(left()), "file");
}

TEST_F(CommandsTest, DeleteAsksFirstAndRefreshesTheFocusedPane) {
    dir.Dir("left/sub/inner");
    dir.File("left/sub/inner/x");
    Show(right(), Left()); // both panes in one directory
    Pick(left(), "sub/");

    Outcome out = Frame({{Select, B}}); // the recorder answers A: Cancel
    EXPECT_TRUE(ShowedMessages(out, {Question("delete \"sub/\"  Ok?")}));
    EXPECT_EQ(output, "");
    EXPECT_FALSE(redrawn);
    EXPECT_TRUE(Exists(Left() + "/sub/inner/x"));
    EXPECT_EQ(left().cursorRow, 1);

    out = Frame(DeleteConfirmed);
    EXPECT_TRUE(ShowedMessages(out, {}));
    EXPECT_EQ(output, "delete: sub/\n");
    EXPECT_FALSE(Exists(Left() + "/sub"));
    EXPECT_EQ(NamesOf(left().entries), (EntryNames{"../"}));
    EXPECT_TRUE(redrawn);
    EXPECT_EQ(NamesOf(right().entries), (EntryNames{"../", "sub/"})); // not refreshed
}

TEST_F(CommandsTest, DeletePrintsAndRefreshesAfterAFailureToo) {
    dir.File("left/p");
    dir.File("left/q");
    Pick(left(), "q");
    ASSERT_EQ(unlink((Left() + "/q").c_str()), 0); // gone since it was listed
    Outcome out = Frame(DeleteConfirmed);
    EXPECT_TRUE(ShowedMessages(out, {WithPath("can't find " + Left() + "/q")}));
    EXPECT_EQ(output, "delete: q\n");
    EXPECT_EQ(left().cursorRow, 1); // on the last entry, none having followed q
    EXPECT_EQ(NamesOf(left().entries), (EntryNames{"../", "p"}));
}

TEST_F(CommandsTest, MoveRefreshesBothPanes) {
    dir.File("left/a");
    dir.File("left/file", "data");
    dir.File("right/x");
    Pick(left(), "file");
    Pick(right(), "x");
    Outcome out = Frame({{X}});
    EXPECT_TRUE(ShowedMessages(out, {}));
    EXPECT_EQ(output, "move: file from " + Left() + " to " + Right() + "\n");
    EXPECT_EQ(ReadFile(Right() + "/file"), "data");
    EXPECT_EQ(NamesOf(left().entries), (EntryNames{"../", "a"}));
    EXPECT_EQ(NamesOf(right().entries), (EntryNames{"../", "file", "x"}));
    EXPECT_EQ(SelectedName(left()), "a"); // the last entry: none followed "file"
    EXPECT_EQ(SelectedName(right()), "file");

    dir.File("left/x", "mine");
    Pick(left(), "x");
    Pick(right(), "x");
    out = Frame({{X}});
    EXPECT_TRUE(ShowedMessages(out, {WithPath(Right() + "/x already exists")}));
    EXPECT_EQ(SelectedName(left()), "x");
    EXPECT_EQ(SelectedName(right()), "x");
    EXPECT_EQ(ReadFile(Left() + "/x"), "mine");
}

TEST_F(CommandsTest, MarkedEntriesAreCopiedAndMovedInThePanesOrder) {
    dir.Dir("left/sub/inner");
    dir.File("left/sub/inner/deep", "deep");
    for (const char* name : {"a", "b", "c", "d"})
        dir.File(std::string("left/") + name, name);
    Mark(left(), {"c", "sub/", "a"});
    Outcome out = Frame({{Y}});
    EXPECT_TRUE(ShowedMessages(out, {}));
    EXPECT_EQ(output, Lines("copy", {"sub/", "a", "c"}));
    EXPECT_EQ(NamesOf(right().entries), (EntryNames{"../", "sub/", "a", "c"}));
    EXPECT_EQ(ReadFile(Right() + "/sub/inner/deep"), "deep");
    EXPECT_EQ(ReadFile(Right() + "/a"), "a");
    EXPECT_EQ(ReadFile(Right() + "/c"), "c");
    EXPECT_EQ(left().markCount, 0);
    EXPECT_EQ(NamesOf(left().entries), (EntryNames{"../", "sub/", "a", "b", "c", "d"}));
    EXPECT_TRUE(redrawn);
    // The first in the batch's order is placed; the focused pane's cursor stays.
    EXPECT_EQ(SelectedName(right()), "sub/");
    EXPECT_EQ(SelectedName(left()), "b");

    Mark(left(), {"d", "b"});
    out = Frame({{X}});
    EXPECT_TRUE(ShowedMessages(out, {}));
    EXPECT_EQ(output, Lines("move", {"b", "d"}));
    EXPECT_EQ(NamesOf(left().entries), (EntryNames{"../", "sub/", "a", "c"}));
    EXPECT_EQ(NamesOf(right().entries), (EntryNames{"../", "sub/", "a", "b", "c", "d"}));
    EXPECT_EQ(ReadFile(Right() + "/d"), "d");
    EXPECT_EQ(left().markCount, 0);
    EXPECT_EQ(SelectedName(right()), "b");
    EXPECT_EQ(SelectedName(left()), "c"); // was on c, which stayed

    // With the cursor on a moved entry, it goes to the one that followed it.
    dir.File("left/bb");
    Mark(left(), {"bb"});
    PlaceEntry(left(), 3);
    ASSERT_EQ(SelectedName(left()), "bb");
    Frame({{X}});
    EXPECT_EQ(SelectedName(left()), "c");
    EXPECT_EQ(SelectedName(right()), "bb");
}

// After a delete the cursor is on the entry that followed the one it was
// on, or on the last entry; the window moves only as far as it must to show
// it and to stay full.
TEST_F(CommandsTest, ADeleteLeavesTheCursorOnWhatFollowed) {
    const int count = 40; // f100 to f139, after "../"
    const int rows = VisibleRows + 1;
    ASSERT_LT(rows + 4, count);
    struct Case {
        const char* what;
        int top, row;                   // where the cursor is
        std::vector<std::string> marks; // none: the selected entry
        std::string selected;           // after the delete
        int afterTop, afterRow;
        const char* added = nullptr; // made by someone else meanwhile
    } cases[] = {
        {"in the middle", 10, 5, {}, "f115", 10, 5},
        {"the last", count + 1 - rows, rows - 1, {}, "f138", count - rows, rows - 1},
        {"on the top row of the last window",
         count + 1 - rows,
         0,
         {},
         "f" + std::to_string(100 + count - rows + 1),
         count - rows,
         1},
        {"marks before and at the cursor", 0, 3, {"f100", "f102", "f103"}, "f104", 0, 2},
        {"marks elsewhere", 0, 3, {"f100", "f105"}, "f102", 0, 2},
        // Not what followed: f1025 sorts between f102 and f103.
        {"an entry added meanwhile", 0, 3, {}, "f103", 0, 4, "f1025"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir pane;
        for (int i = 0; i < count; i++)
            pane.File("f" + std::to_string(100 + i));
        Show(left(), pane.Path());
        if (!c.marks.empty())
            Mark(left(), c.marks);
        left().topIndex = c.top;
        left().cursorRow = c.row;
        if (c.added)
            pane.File(c.added);
        Outcome out = Frame(DeleteConfirmed);
        EXPECT_EQ(NamesOf(left().entries).size(),
                  static_cast<size_t>(count + 1 - std::max<size_t>(c.marks.size(), 1) +
                                      (c.added ? 1 : 0)));
        EXPECT_EQ(SelectedName(left()), c.selected);
        EXPECT_EQ(left().topIndex, c.afterTop);
        EXPECT_EQ(left().cursorRow, c.afterRow);
    }
}

TEST_F(CommandsTest, DeleteAsksOnceForAllTheMarkedEntries) {
    for (const char* name : {"a", "b", "c"})
        dir.File(std::string("left/") + name);
    Mark(left(), {"a", "c"});
    Outcome out = Frame({{Select, B}}); // the recorder answers A: Cancel
    EXPECT_TRUE(ShowedMessages(out, {Question("delete 2 entries  Ok?")}));
    EXPECT_EQ(output, "");
    EXPECT_EQ(left().markCount, 2); // kept for another try
    EXPECT_FALSE(redrawn);

    out = Frame(DeleteConfirmed);
    EXPECT_TRUE(ShowedMessages(out, {}));
    EXPECT_EQ(output, "delete: a\ndelete: c\n");
    EXPECT_EQ(NamesOf(left().entries), (EntryNames{"../", "b"}));
    EXPECT_EQ(left().markCount, 0);

    // One mark asks as the command on the selected entry does.
    Mark(left(), {"b"});
    out = Frame({{Select, B}});
    EXPECT_TRUE(ShowedMessages(out, {Question("delete \"b\"  Ok?")}));
    EXPECT_TRUE(Exists(Left() + "/b"));
}

// The names are checked against the other directory before anything is
// written: one that is taken there, a dangling link too, refuses the whole
// batch. The marks stay for another try.
TEST_F(CommandsTest, ABatchWithANameTakenInTheOtherDirectoryDoesNothing) {
    for (const char* name : {"a", "b", "c"})
        dir.File(std::string("left/") + name, name);
    struct Case {
        const char* what;
        Button button;
        bool danglingLink;
    } cases[] = {
        {"copy onto a file", Y, false},
        {"move onto a dangling link", X, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir other;
        if (c.danglingLink)
            other.Link("nowhere", "b");
        else
            other.File("b", "theirs");
        Show(right(), other.Path());
        Mark(left(), {"a", "b", "c"});
        Outcome out = Frame({{c.button}});
        EXPECT_TRUE(ShowedMessages(out, {WithPath(other / "b" + " already exists")}));
        EXPECT_EQ(output, "");
        EXPECT_FALSE(redrawn);
        EXPECT_EQ(left().markCount, 3);
        EXPECT_EQ(NamesOf(left().entries), (EntryNames{"../", "a", "b", "c"}));
        EXPECT_FALSE(Exists(other / "a"));
        EXPECT_FALSE(Exists(other / "c"));
        if (!c.danglingLink) {
            EXPECT_EQ(ReadFile(other / "b"), "theirs");
        }
    }
}

// Y and X with both panes in one folder say so, for the selected entry and
// for marked ones, and do nothing else.
TEST_F(CommandsTest, BothPanesInOneFolderSaySo) {
    dir.File("left/file", "x");
    struct Case {
        Button button;
        const char* title;
        bool marked;
    } cases[] = {{Y, "Copy", false}, {X, "Move", false}, {Y, "Copy", true}, {X, "Move", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.title << (c.marked ? " of a mark" : ""));
        Show(right(), Left());
        if (c.marked)
            Mark(left(), {"file"});
        else
            Pick(left(), "file");
        Outcome out = Frame({{c.button}});
        EXPECT_TRUE(
            ShowedMessages(out, {{200, 100, "both panes show this folder", false, c.title}}));
        EXPECT_EQ(output, "");
        EXPECT_FALSE(redrawn);
        EXPECT_EQ(left().markCount, c.marked ? 1 : 0);
        EXPECT_EQ(NamesOf(left().entries), (EntryNames{"../", "file"}));
        EXPECT_EQ(TakeEndingLine(), "");
    }
}

// The space check covers the whole batch: entries that fit one by one but
// not together are refused before the first is written.
TEST_F(CommandsTest, TheWholeBatchMustFitBeforeAnythingIsWritten) {
    for (const char* name : {"a", "b", "c"})
        dir.File(std::string("left/") + name, std::string(4096, 'x'));
    KernelCalls space = {};
    space.fileSystemStatus = [](int, struct statvfs* st) {
        *st = {};
        st->f_frsize = st->f_bsize = 4096;
        st->f_bavail = st->f_bfree = 2; // room for two of the three
        return 0;
    };
    ScopedKernelCalls calls(space);
    Mark(left(), {"a", "b", "c"});
    Outcome out = Frame({{Y}});
    EXPECT_TRUE(ShowedMessages(out, {WithPath("needs 12K, 8.0K free")}));
    EXPECT_EQ(output, "");
    EXPECT_EQ(left().markCount, 3);
    EXPECT_EQ(NamesOf(right().entries), (EntryNames{"../"}));
    Mark(left(), {"b", "c"}); // two fit
    out = Frame({{Y}});
    EXPECT_TRUE(ShowedMessages(out, {}));
    EXPECT_EQ(NamesOf(right().entries), (EntryNames{"../", "b", "c"}));
}

// An entry that fails ends the batch there, its path named; the entries
// before it stay done, those after it are not touched, and the marks go.
TEST_F(CommandsTest, TheFirstFailureStopsTheBatch) {
    struct Case {
        const char* what;
        std::vector<Held> polls;
        std::string lines;
        bool sourceKept, copied; // of "a", the entry done before the failure
    } cases[] = {
        {"copy", {{Y}}, Lines("copy", {"a", "b"}), true, true},
        {"move", {{X}}, Lines("move", {"a", "b"}), false, true},
        {"delete", DeleteConfirmed, "delete: a\ndelete: b\n", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* name : {"a", "b", "c"})
            dir.File(std::string("left/") + name, name);
        Show(right(), Right());
        Mark(left(), {"a", "b", "c"});
        ASSERT_EQ(unlink((Left() + "/b").c_str()), 0); // gone since it was listed
        Outcome out = Frame(c.polls);
        EXPECT_TRUE(ShowedMessages(out, {WithPath("can't find " + Left() + "/b")}));
        EXPECT_EQ(output, c.lines);
        EXPECT_EQ(Exists(Left() + "/a"), c.sourceKept);
        EXPECT_EQ(Exists(Right() + "/a"), c.copied);
        EXPECT_TRUE(Exists(Left() + "/c"));
        EXPECT_FALSE(Exists(Right() + "/c"));
        EXPECT_EQ(left().markCount, 0);
        unlink((Left() + "/a").c_str());
        unlink((Right() + "/a").c_str());
    }
}

// A batch gives its entries their final names together at its end: when the
// flush after the renames fails, one popup says so (naming the first), and
// every entry stays complete under its name.
TEST_F(CommandsTest, ABatchWhoseEndIsNotConfirmedSaysSoOnce) {
    for (const char* name : {"a", "b", "c"})
        dir.File(std::string("left/") + name, name);
    ScopedKernelCalls seam(SecondFlushFails());
    Mark(left(), {"a", "b", "c"});
    Outcome out = Frame({{Y}});
    EXPECT_TRUE(ShowedMessages(
        out,
        {{240, 120, Right() + "/a\ncopied, but the card did not confirm it: Input/output error"}}));
    EXPECT_EQ(output, Lines("copy", {"a", "b", "c"}));
    EXPECT_EQ(NamesOf(right().entries), (EntryNames{"../", "a", "b", "c"}));
    for (const char* name : {"a", "b", "c"})
        EXPECT_EQ(ReadFile(Right() + "/" + name), name);
}

// B stops a batch wherever it comes: in the space check's walk, inside an
// entry or between two; "copy stopped" or "move stopped" says so once. A B
// that comes after the batch has ended stops nothing and says nothing.
TEST_F(CommandsTest, BStopsABatchAndSaysSoOnce) {
    struct Case {
        const char* what;
        Button button;
        Message stopped;
    } cases[] = {{"copy", Y, Titled("Copy", "copy stopped")},
                 {"move", X, Titled("Move", "move stopped")}};
    for (const Case& c : cases)
        for (int late = 0; late < 20; late++) {
            SCOPED_TRACE(testing::Message() << c.what << ", B at poll " << late + 2);
            ScratchDir from, to;
            from.Dir("a");
            for (const char* name : {"a/1", "a/2", "a/3", "b", "c"})
                from.File(name, name);
            Show(left(), from.Path());
            Show(right(), to.Path());
            Mark(left(), {"a/", "b", "c"});
            std::vector<Held> polls = {{c.button}};
            polls.resize(late + 1);
            polls.push_back({B});
            Outcome out = Frame(polls);
            int done = 0;
            for (const char* name : {"a", "b", "c"})
                done += Exists(to / name);
            if (done == 3) {
                EXPECT_TRUE(ShowedMessages(out, {}));
            } else {
                EXPECT_TRUE(ShowedMessages(out, {c.stopped})) << done << " done";
            }
        }
}

// A message that follows a copy, of one entry or of a batch, shows over the
// browser as it was before the copy: nothing of the "Copying" popup is left
// beside it.
TEST_F(CommandsTest, AMessageAfterACopyShowsNothingOfTheCopyingPopup) {
    std::string big(8 * BlockSize, 'b');
    dir.File("left/a", "a");
    dir.File("left/big", big);
    dir.Dir("left/tree/sub");
    dir.File("left/tree/sub/file", big);
    dir.Link("../missing", "left/tree/dangling");
    struct Case {
        const char* what;
        std::vector<std::string> names; // the one under the cursor, or those marked
        std::vector<Held> polls;
        Message message;
    } cases[] = {
        {"a copy stopped", {"big"}, {{Y}, {}, {}, {B}}, Titled("Copy", "copy stopped")},
        {"a batch stopped",
         {"a", "big"},
         {{Y}, {}, {}, {}, {}, {}, {B}},
         Titled("Copy", "copy stopped")},
        {"an error in a tree",
         {"tree/"},
         {{Y}},
         WithPath("tree/dangling\nNo such file or directory")},
        {"an error in a batch", {"big", "gone"}, {{Y}}, WithPath("can't find " + Left() + "/gone")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir to;
        Show(right(), to.Path());
        dir.File("left/gone");
        if (c.names.size() == 1)
            Pick(left(), c.names[0]);
        else
            Mark(left(), c.names);
        unlink((Left() + "/gone").c_str()); // gone since it was listed
        Outcome out = Frame(c.polls);
        ASSERT_TRUE(ShowedMessages(out, {c.message}));
        EXPECT_TRUE(ShowedOver(out.popups[0], before, c.message));
    }
}

// A quit request that comes while one entry of a batch is moved ends the
// batch before the next entry, and then the program.
TEST_F(CommandsTest, AQuitRequestStopsABatchBetweenEntries) {
    for (const char* name : {"a", "b", "c"})
        dir.File(std::string("left/") + name);
    Mark(left(), {"a", "b", "c"});
    ScopedKernelCalls calls({KernelCopyRange, [](const char* from, const char* to) {
                                 SDL_Event quit = {};
                                 quit.type = SDL_QUIT;
                                 SDL_PushEvent(&quit);
                                 return KernelRenameNoReplace(from, to);
                             }});
    StdoutCapture out;
    {
        ScopedScript play(KeyScript().Hold({X}).Idle(5));
        EXPECT_EQ(RunFrame(browser), FrameResult::Quit);
    }
    EXPECT_EQ(out.Text(), Lines("move", {"a"}));
    EXPECT_EQ(NamesOf(right().entries), (EntryNames{"../", "a"}));
    EXPECT_TRUE(Exists(Left() + "/b"));
    EXPECT_TRUE(Exists(Left() + "/c"));
}

// A quit request during a command ends the program after it, never waiting
// for a person: a question is answered with Cancel, a copy stops at its next
// block and leaves nothing.
TEST_F(CommandsTest, AQuitRequestAnswersSafelyAndEndsTheFrame) {
    dir.File("left/big", std::string(3 * BlockSize, 'b'));
    Pick(left(), "big");
    RunFrame(browser);
    StdoutCapture out;
    {
        ScopedScript play(KeyScript().Hold({Select, B}).Quit().Idle(5));
        EXPECT_EQ(RunFrame(browser), FrameResult::Quit);
    }
    EXPECT_EQ(out.Text(), "");
    EXPECT_TRUE(Exists(Left() + "/big"));

    static int blocks;
    blocks = 0;
    ScopedKernelCalls calls({[](int in, int out, size_t length) {
                                 if (blocks++ == 0) {
                                     SDL_Event quit = {};
                                     quit.type = SDL_QUIT;
                                     SDL_PushEvent(&quit);
                                 }
                                 return KernelCopyRange(in, out, length);
                             },
                             KernelRenameNoReplace});
    {
        ScopedScript play(KeyScript().Hold({Y}).Idle(5));
        EXPECT_EQ(RunFrame(browser), FrameResult::Quit);
        EXPECT_EQ(DelaysTaken(), 1) << "no popup waited"; // the frame's own delay
    }
    EXPECT_EQ(out.Text(), "copy: big from " + Left() + " to " + Right() + "\n");
    EXPECT_LT(blocks, 3);
    EXPECT_TRUE(Exists(Left() + "/big"));
    EXPECT_EQ(NamesOf(right().entries), (EntryNames{"../"}));
}

// A B pressed as a copy ends is waited out, not taken by the next frame as a
// press that goes up a folder.
TEST_F(CommandsTest, ABPressedAsTheCopyEndsDoesNotGoUpAFolder) {
    dir.File("left/file", "data");
    Pick(left(), "file");
    RunFrame(browser);
    static bool copied;
    static int reads;
    copied = false;
    reads = 0;
    KernelCalls last = {};
    last.flushDirectory = [](int fd) { // the copy's very last call but the journal's
        copied = copied || !InJournalFolder(fd);
        return KernelFlushDirectory(fd);
    };
    ScopedKernelCalls calls(last);
    // Y in the first frame's poll; B down from the moment the copy is done.
    SetInputHooks({[] {
                       return KeysFor(reads++ == 0 ? Held{Y} : copied ? Held{B} : Held{});
                   },
                   [](Uint32) {}, [] { return Uint32{0}; }});
    StdoutCapture out;
    RunFrame(browser);
    RunFrame(browser);
    ResetInputHooks();
    EXPECT_TRUE(copied);
    EXPECT_EQ(ReadFile(Right() + "/file"), "data");
    EXPECT_EQ(left().path, Left());
}

// Y and X in one frame: the copy runs first, then the move, which finds the
// name taken by the copy.
TEST_F(CommandsTest, CopyRunsBeforeMoveInOneFrame) {
    dir.File("left/file", "data");
    Pick(left(), "file");
    Outcome out = Frame({{Y, X}});
    EXPECT_TRUE(ShowedMessages(out, {WithPath(Right() + "/file already exists")}));
    EXPECT_EQ(output, "copy: file from " + Left() + " to " + Right() + "\n" + "move: file from " +
                          Left() + " to " + Right() + "\n");
    EXPECT_EQ(ReadFile(Left() + "/file"), "data");
    EXPECT_EQ(ReadFile(Right() + "/file"), "data");
}

// The focused pane's own directory became unreadable or unsearchable after
// it was listed: each command gives one popup and the pane keeps its title
// and listing.
TEST_F(CommandsTest, APaneWhoseFolderCannotBeUsedAnyMoreGivesOnePopup) {
    if (!CanRunUnprivileged())
        GTEST_SKIP() << "cannot give up root's privileges to test file modes";
    dir.File("left/file", "data");
    GiveToUnprivileged(dir.Path());
    Pick(left(), "file");
    RunFrame(browser); // drawn, nothing pending
    struct Case {
        const char* what;
        std::vector<Held> polls;
    } cases[] = {
        {"delete", DeleteConfirmed},
        {"copy", {{Y}}},
        {"move", {{X}}},
    };
    for (mode_t mode : {0000, 0600}) {
        ASSERT_EQ(chmod(Left().c_str(), mode), 0);
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.what << ", mode " << std::oct << mode);
            Outcome out = RunUnprivileged(
                [&] {
                    StdoutCapture captured;
                    RunFrame(browser);
                    return captured.Text().empty() && left().path == Left() &&
                           SelectedName(left()) == "file" &&
                           NamesOf(left().entries) == EntryNames{"../", "file"};
                },
                c.polls);
            ASSERT_TRUE(out.ran);
            EXPECT_EQ(out.result, 1);
            EXPECT_TRUE(ShowedMessages(out, {WithPath(Left() + "\nPermission denied")}));
        }
    }
    chmod(Left().c_str(), 0755);
    EXPECT_EQ(ReadFile(Left() + "/file"), "data");
}

} // namespace
