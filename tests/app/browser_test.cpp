#include "app/browser.h"

#include "dialogs/message.h"
#include "screen/display.h"
#include "support/capture.h"
#include "support/entries.h"
#include "support/flips.h"
#include "support/key_script.h"
#include "support/pixels.h"
#include "support/popup_record.h"
#include "support/renders.h"
#include "support/scratch_dir.h"
#include "support/screen_copy.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

// A browser started in a scratch directory, run frame by frame on a key script.
class BrowserTest : public testing::Test {
  protected:
    void SetUp() override { ASSERT_EQ(chdir(dir.Path().c_str()), 0); }
    void TearDown() override { (void)!chdir(HomeDir.c_str()); }

    void Open() {
        StdoutCapture out;
        StartBrowser(browser);
        output += out.Text();
    }

    // Runs one frame per poll of the script; returns how the last frame ended.
    FrameResult Frames(const KeyScript& script) {
        ScopedScript play(script);
        StdoutCapture out;
        FrameResult result = FrameResult::Continue;
        while (PollsLeft() > 0 && result == FrameResult::Continue)
            result = RunFrame(browser);
        output += out.Text();
        return result;
    }

    Pane& left() { return browser.panes[0]; }
    Pane& right() { return browser.panes[1]; }

    ScratchDir dir;
    Browser browser;
    std::string output;
};

// A mark on the screen that only a full redraw of the panes wipes out.
void Scribble() {
    SDL_Rect r = {300, 200, 4, 4};
    SDL_FillRect(Screen, &r, SDL_MapRGB(Screen->format, 0, 255, 0));
}
bool Scribbled() {
    return PixelAt(301, 201) == Rgb{0, 255, 0};
}

TEST_F(BrowserTest, StartsWithBothPanesInTheWorkingDirectory) {
    dir.Dir("sub");
    dir.File("file");
    Open();
    char cwd[PathMax];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    EXPECT_EQ(output, "path: " + std::string(cwd) + "\n");
    for (Pane* pane : {&left(), &right()}) {
        EXPECT_EQ(pane->path, cwd);
        EXPECT_EQ(NamesOf(pane->entries), (EntryNames{"../", "sub/", "file"}));
        EXPECT_EQ(pane->entryCount, 3);
        EXPECT_EQ(pane->cursorRow, 0);
        EXPECT_EQ(pane->topIndex, 0);
    }
    EXPECT_EQ(browser.focusedPane, 0);
    EXPECT_TRUE(RedrawPending);
}

TEST_F(BrowserTest, DownScrollsToTheLastEntryAndUpScrollsBack) {
    for (int i = 0; i < 29; i++)
        dir.File("f" + std::to_string(100 + i));
    Open(); // 30 entries with "../"
    ASSERT_LT(VisibleRows + 1, 30);

    Frames(KeyScript().Hold({Down}, 200));
    EXPECT_EQ(left().cursorRow, VisibleRows);
    EXPECT_EQ(left().topIndex, 30 - (VisibleRows + 1));
    EXPECT_EQ(SelectedName(left()), "f128");
    EXPECT_EQ(right().cursorRow, 0);

    Frames(KeyScript().Hold({Up}, 200));
    EXPECT_EQ(left().cursorRow, 0);
    EXPECT_EQ(left().topIndex, 0);
}

TEST_F(BrowserTest, CursorStopsAtTheLastEntryAndAStepThatMovesNothingDrawsNothing) {
    dir.File("only");
    Open();
    Frames(KeyScript().Press({Down}).Press({Down}).Press({Down}));
    EXPECT_EQ(left().cursorRow, 1);

    ScratchDir lone;
    left().path = lone.Path();
    RefreshPane(left());
    ASSERT_EQ(left().entryCount, 1); // "../"
    Frames(KeyScript().Idle());
    Scribble();
    WindowPicture window;
    Frames(KeyScript().Hold({Down}));
    EXPECT_EQ(left().cursorRow, 0);
    EXPECT_TRUE(Scribbled());
    EXPECT_EQ(window.flips, 0);
    EXPECT_TRUE(window.updated.empty());
}

TEST_F(BrowserTest, LeftAndRightMoveTheFocusAndTogetherLeaveTheLeftPane) {
    Open();
    Frames(KeyScript().Press({Right}));
    EXPECT_EQ(browser.focusedPane, 1);
    Frames(KeyScript().Press({Right}));
    EXPECT_EQ(browser.focusedPane, 1);
    Frames(KeyScript().Press({Left, Right}));
    EXPECT_EQ(browser.focusedPane, 0);
}

TEST_F(BrowserTest, QuitsOnStartWithSelectOrOnAQuitEvent) {
    Open();
    EXPECT_EQ(Frames(KeyScript().Hold({Start}, 5)), FrameResult::Continue);
    EXPECT_EQ(Frames(KeyScript().Hold({Select}, 2).Hold({Select, Start})), FrameResult::Quit);

    EXPECT_EQ(Frames(KeyScript().Quit().Idle()), FrameResult::Quit);
}

TEST_F(BrowserTest, StartMarksTheSelectedEntryOncePerPressAndStepsDown) {
    for (const char* f : {"a", "b", "c"})
        dir.File(f);
    Open();
    Frames(KeyScript().Idle());
    // "../" is refused: no mark, no step, no redraw.
    Scribble();
    Frames(KeyScript().Hold({Start}, 3).Idle());
    EXPECT_EQ(left().markCount, 0);
    EXPECT_EQ(left().cursorRow, 0);
    EXPECT_TRUE(Scribbled());

    // Held for 40 polls, Start marks once and steps once; only the rows that
    // changed are drawn again, so the mark far from them stays.
    Frames(KeyScript().Press({Down}).Hold({Start}, 40).Idle());
    EXPECT_EQ(MarkedNames(left()), (std::vector<std::string>{"a"}));
    EXPECT_EQ(SelectedName(left()), "b");
    EXPECT_TRUE(Scribbled());

    // On the last entry the mark is made and the cursor stays.
    Frames(KeyScript().Press({Down}).Press({Start}));
    EXPECT_EQ(MarkedNames(left()), (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(SelectedName(left()), "c");

    // A second press takes the mark away, and steps on all the same.
    Frames(KeyScript().Press({Up}).Press({Up}).Press({Start}));
    EXPECT_EQ(MarkedNames(left()), (std::vector<std::string>{"c"}));
    EXPECT_EQ(left().markCount, 1);
    EXPECT_EQ(SelectedName(left()), "b");
    EXPECT_EQ(right().markCount, 0);

    // With Select held first, or going down with it, Start quits and marks nothing.
    output.clear();
    EXPECT_EQ(Frames(KeyScript().Hold({Select}).Hold({Select, Start})), FrameResult::Quit);
    EXPECT_EQ(Frames(KeyScript().Idle().Hold({Start, Select})), FrameResult::Quit);
    EXPECT_EQ(MarkedNames(left()), (std::vector<std::string>{"c"}));
    EXPECT_EQ(SelectedName(left()), "b");
    EXPECT_EQ(output, "");
}

TEST_F(BrowserTest, MarksGoWhenThePaneIsListedAgain) {
    dir.Dir("sub");
    dir.File("file");
    Open();
    auto markBoth = [&] {
        Frames(
            KeyScript().Press({Up}).Idle().Press({Down}).Press({Start}).Press({Start}).Press({Up}));
        ASSERT_EQ(MarkedNames(left()), (std::vector<std::string>{"sub/", "file"}));
    };
    markBoth();
    Frames(KeyScript().Press({A})); // into sub/
    EXPECT_EQ(left().markCount, 0);
    EXPECT_FALSE(IsMarked(left(), 1));
    Frames(KeyScript().Press({B}));
    EXPECT_EQ(MarkedNames(left()), (std::vector<std::string>{}));

    markBoth();
    RefreshPane(left());
    EXPECT_EQ(MarkedNames(left()), (std::vector<std::string>{}));

    // The other pane's marks stay while the focused one moves on.
    markBoth();
    Frames(KeyScript().Press({Right}).Press({Down}).Press({A}));
    EXPECT_EQ(right().path, dir / "sub");
    EXPECT_EQ(MarkedNames(left()), (std::vector<std::string>{"sub/", "file"}));
}

// True when some pixel of the box is within a few steps of the colour in
// each component: the cores of glyphs, which a 16-bit screen rounds.
bool AnyNear(int x, int y, int width, int height, SDL_Color colour) {
    Rgb want = OnScreen(colour);
    for (int j = y; j < y + height; j++)
        for (int i = x; i < x + width; i++) {
            Rgb p = PixelAt(i, j);
            if (abs(p.r - want.r) <= 12 && abs(p.g - want.g) <= 12 && abs(p.b - want.b) <= 12)
                return true;
        }
    return false;
}

// Each of the four backgrounds shows a marked row in its own text colour,
// with the sign before the name.
TEST_F(BrowserTest, MarkedRowsStandOutOnEveryBackground) {
    dir.File("a");
    dir.File("b");
    Open();
    KeyScript markBoth = KeyScript().Press({Down}).Press({Start}).Press({Start}).Press({Up});
    Frames(KeyScript().Press({Right}));
    Frames(markBoth);
    Frames(KeyScript().Press({Left}));
    Frames(markBoth);
    ASSERT_EQ(MarkedNames(left()).size(), 2u);
    ASSERT_EQ(MarkedNames(right()).size(), 2u);
    auto rowY = [](int k) { return 3 + (k + 1) * (LineHeight + 1); };
    int width, height; // of the shortest row, which the background covers
    ASSERT_EQ(TTF_SizeUTF8(MainFont, "../", &width, &height), 0);
    struct Case {
        const char* what;
        int x, row;
        bool cursor, focused;
    } cases[] = {
        {"focused, under the cursor", 2, 1, true, true},
        {"focused", 2, 2, false, true},
        {"unfocused, under the cursor", 163, 1, true, false},
        {"unfocused", 163, 2, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RowLook plain = LookOfRow(false, c.cursor, c.focused);
        RowLook marked = LookOfRow(true, c.cursor, c.focused);
        EXPECT_STRNE(marked.sign, "");
        EXPECT_EQ(ToRgb(marked.paper), ToRgb(plain.paper));
        EXPECT_EQ(PixelAt(c.x, rowY(c.row)), OnScreen(marked.paper));
        EXPECT_TRUE(AnyNear(c.x, rowY(c.row), width, LineHeight, marked.ink));
        EXPECT_FALSE(AnyNear(c.x, rowY(c.row), width, LineHeight, plain.ink));
    }
    // The unmarked "../" rows keep the plain ink.
    EXPECT_TRUE(AnyNear(2, rowY(0), width, LineHeight, Black));
    EXPECT_FALSE(AnyNear(2, rowY(0), width, LineHeight, LookOfRow(true, false, true).ink));
}

TEST_F(BrowserTest, AEntersTheSelectedDirectoryAndBGoesUp) {
    dir.Dir("sub/inner");
    Open();
    Frames(KeyScript().Press({Down}).Press({A}));
    EXPECT_EQ(left().path, dir / "sub");
    EXPECT_EQ(NamesOf(left().entries), (EntryNames{"../", "inner/"}));
    EXPECT_EQ(left().cursorRow, 0);
    EXPECT_EQ(right().path, dir.Path());
    EXPECT_NE(output.find("chdir: " + dir / "sub" + "\n"), std::string::npos) << output;

    // A on "../" goes up like B; going up places the directory just left.
    Frames(KeyScript().Press({A}));
    EXPECT_EQ(left().path, dir.Path());
    EXPECT_EQ(SelectedName(left()), "sub/");
    Frames(KeyScript().Press({A}).Press({Down}).Press({A}));
    EXPECT_EQ(left().path, dir / "sub/inner");
    Frames(KeyScript().Press({B}));
    EXPECT_EQ(left().path, dir / "sub");
    EXPECT_EQ(SelectedName(left()), "inner/");
    Frames(KeyScript().Press({B}));
    EXPECT_EQ(SelectedName(left()), "sub/");
}

TEST_F(BrowserTest, AOnAFileOrALinkToADirectoryDoesNothing) {
    dir.Dir("target");
    dir.Link("target", "link");
    Open();
    ASSERT_EQ(NamesOf(left().entries), (EntryNames{"../", "target/", "link"}));
    Frames(KeyScript().Press({Down}).Press({Down}).Idle());
    Scribble();
    output.clear();
    Frames(KeyScript().Press({A}));
    EXPECT_EQ(left().path, dir.Path());
    EXPECT_EQ(left().cursorRow, 2);
    EXPECT_TRUE(Scribbled()); // no redraw
    EXPECT_EQ(output, "");
}

TEST_F(BrowserTest, BInTheRootStaysInTheRoot) {
    Open();
    left().path = "/";
    RefreshPane(left());
    Frames(KeyScript().Press({Down}).Press({B}));
    EXPECT_EQ(left().path, "/");
    EXPECT_EQ(left().cursorRow, 1); // the cursor stays
    EXPECT_NE(output.find("chdir: /\n"), std::string::npos);
}

// Going up from deep in a long folder places the folder left even where the
// window must move to show it; the other pane is left alone.
TEST_F(BrowserTest, BPlacesTheFolderLeftInALongList) {
    for (int i = 0; i < 40; i++)
        dir.Dir("d" + std::to_string(100 + i));
    Open();
    ASSERT_LE(VisibleRows + 1, 30);
    left().path = dir / "d110";
    ASSERT_EQ(RefreshPane(left()), 1);
    Frames(KeyScript().Press({B}));
    EXPECT_EQ(left().path, dir.Path());
    EXPECT_EQ(SelectedName(left()), "d110/");
    EXPECT_EQ(left().cursorRow, 0); // on the window's top row: 41 entries
    left().path = dir / "d139";
    ASSERT_EQ(RefreshPane(left()), 1);
    Frames(KeyScript().Press({B}));
    EXPECT_EQ(SelectedName(left()), "d139/");
    EXPECT_EQ(left().topIndex, 41 - (VisibleRows + 1)); // the window stays full
    EXPECT_EQ(SelectedName(right()), "../");
}

// The start with a saved state: each pane in its folder with its entry, the
// focus where it was; what cannot be had falls back to the start as ever.
TEST_F(BrowserTest, StartsWhereTheSavedStateLeftThePanes) {
    dir.Dir("two\nlines\xff");
    dir.File("two\nlines\xff/x");
    dir.File("two\nlines\xff/y");
    dir.Dir("other");
    dir.File("other/z");
    char cwd[PathMax];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    struct Case {
        const char* what;
        PaneState panes[2];
        int focus;
        std::string paths[2], selected[2];
    } cases[] = {
        {"both kept",
         {{dir / "two\nlines\xff", "y"}, {dir / "other", "z"}},
         1,
         {dir / "two\nlines\xff", dir / "other"},
         {"y", "z"}},
        {"the entry gone, the folder a link's way",
         {{dir / "other/../other", "gone"}, {dir / "other", "z"}},
         0,
         {dir / "other", dir / "other"},
         {"../", "z"}},
        {"a folder gone, one not absolute, none",
         {{dir / "nowhere", "x"}, {"other", "z"}},
         1,
         {cwd, cwd},
         {"../", "../"}},
        {"a file for a folder", {{dir / "other/z", ""}, {"", ""}}, 0, {cwd, cwd}, {"../", "../"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SavedState saved;
        saved.panes[0] = c.panes[0];
        saved.panes[1] = c.panes[1];
        saved.focusedPane = c.focus;
        StdoutCapture out;
        browser = Browser();
        StartBrowser(browser, &saved);
        std::string expected = "path: " + std::string(cwd) + "\n";
        for (int i = 0; i < 2; i++) {
            EXPECT_EQ(browser.panes[i].path, c.paths[i]);
            EXPECT_EQ(SelectedName(browser.panes[i]), c.selected[i]);
            if (c.paths[i] != cwd)
                expected += "chdir: " + c.paths[i] + "\n";
        }
        EXPECT_EQ(browser.focusedPane, c.focus);
        EXPECT_EQ(out.Text(), expected);
        SavedState now = StateOf(browser);
        EXPECT_EQ(now.focusedPane, c.focus);
        EXPECT_EQ(now.panes[0].directory, c.paths[0]);
        EXPECT_EQ(now.panes[1].entry, c.selected[1]);
    }
}

TEST_F(BrowserTest, APaneWithNoEntriesSelectsNothing) {
    Open();
    left().entries.clear();
    left().entryCount = 0;
    EXPECT_EQ(SelectedEntry(left()), nullptr);
    Frames(KeyScript().Press({Down}).Press({A}).Press({Up}));
    EXPECT_EQ(left().path, dir.Path());
    EXPECT_EQ(left().cursorRow, 0);
}

TEST_F(BrowserTest, DrawsFocusCursorAndRowColours) {
    dir.File(std::string(80, 'W')); // far wider than a pane
    Open();
    Frames(KeyScript().Press({Down}));
    int rowY = 3 + (LineHeight + 1);
    // Focused (left) pane: white title, white "../" row, red cursor row.
    EXPECT_EQ(PixelAt(2, 3), OnScreen(White));
    EXPECT_EQ(PixelAt(2, rowY), OnScreen(White));
    EXPECT_EQ(PixelAt(2, rowY + LineHeight + 1), OnScreen(Red));
    // Other pane: grey title and row, blue cursor row.
    EXPECT_EQ(PixelAt(163, 3), OnScreen(Grey));
    EXPECT_EQ(PixelAt(163, rowY), OnScreen(Blue));
    EXPECT_EQ(PixelAt(163, rowY + LineHeight + 1), OnScreen(Grey));
    // Rows are at most 155 pixels wide: the long name, cut to "…" and its end,
    // fills its row nearly to there and stops before the right pane.
    EXPECT_TRUE(AnyPixel(2 + 135, rowY + LineHeight + 1, 20, LineHeight, Red));
    EXPECT_TRUE(AllPixels(2 + 155, rowY + LineHeight + 1, 6, LineHeight, Black));
}

TEST_F(BrowserTest, HelpBarShowsTheSelectSetOnlyWhileSelectIsHeld) {
    Open();
    auto helpBar = [] {
        std::vector<Rgb> pixels;
        for (int y = 230; y < 240; y++)
            for (int x = 2; x < 320; x++)
                pixels.push_back(PixelAt(x, y));
        return pixels;
    };
    Frames(KeyScript().Idle());
    auto plain = helpBar();
    Frames(KeyScript().Hold({Select}));
    auto select = helpBar();
    Frames(KeyScript().Idle());
    EXPECT_NE(plain, select);
    auto again = helpBar();
    for (size_t i = 0; i < plain.size(); i++)
        ASSERT_EQ(again[i], plain[i]) << "x " << 2 + i % 318 << " y " << 230 + i / 318;
    EXPECT_EQ(std::string(HelpText).size(), 74u);
    EXPECT_EQ(std::string(SelectHelpText).size(), 74u);
}

TEST_F(BrowserTest, NamesThatAreNotUtf8AreDrawnAndKeptByteExact) {
    for (const char* name : {"caf\xE9", "abc\xE3", "\xC0\x80", "ok\xF0\x9F\x98\x80", "\xFF\xFE"})
        dir.File(name);
    dir.Dir("d\xE9j\xE0");
    Open();
    Frames(KeyScript().Press({Down}).Press({Right}).Press({Down}));
    EXPECT_STREQ(left().entries[1], "d\xE9j\xE0/");
    EXPECT_STREQ(left().entries[2], "abc\xE3");
    int secondRow = 3 + 2 * (LineHeight + 1);
    EXPECT_TRUE(AnyPixel(2, secondRow, 40, LineHeight, Blue));
    EXPECT_TRUE(AnyPixel(163, secondRow, 40, LineHeight, Red));
    EXPECT_TRUE(Exists(dir / "caf\xE9"));
}

TEST_F(BrowserTest, RefreshShowsOnlyWhatWasListed) {
    dir.File("a");
    Open();
    EXPECT_EQ(left().entryCount, static_cast<int>(left().entries.size()));
    Frames(KeyScript().Press({Down}));
    unlink((dir / "a").c_str());
    RefreshPane(left());
    EXPECT_EQ(left().entryCount, 1);
    EXPECT_EQ(left().cursorRow, 0);
    EXPECT_TRUE(RedrawPending);
}

TEST_F(BrowserTest, FramesThatChangeNothingLeaveTheScreenAlone) {
    dir.File("file");
    Open();
    Frames(KeyScript().Idle());
    auto markHelpBar = [] {
        SDL_Rect r = {4, 232, 3, 3};
        SDL_FillRect(Screen, &r, SDL_MapRGB(Screen->format, 0, 255, 0));
    };
    auto marked = [] { return PixelAt(5, 233) == Rgb{0, 255, 0}; };
    markHelpBar();
    Frames(KeyScript().Idle(5).Hold({Start}, 5)); // on "../", which cannot be marked
    EXPECT_TRUE(marked());
    Frames(KeyScript().Hold({Select}));
    EXPECT_FALSE(marked());
    markHelpBar();
    Frames(KeyScript().Hold({Select}, 3));
    EXPECT_TRUE(marked());
    Frames(KeyScript().Idle());
    EXPECT_FALSE(marked());
    markHelpBar();
    Frames(KeyScript().Press({Down}).Press({A})); // A on a file does nothing, yet counts
    EXPECT_FALSE(marked());
    markHelpBar();
    Frames(KeyScript().Hold({Start}, 5)); // marks the file: its row is drawn, not the bar
    EXPECT_TRUE(marked());
    markHelpBar();
    Frames(KeyScript().Hold({Start}, 5)); // pressed again on the last entry: unmarks it
    EXPECT_TRUE(marked());
    markHelpBar();
    Frames(KeyScript().Idle(5));
    EXPECT_TRUE(marked());
}

// After every frame the window shows all of Screen (each pixel that changed
// lies in a rectangle the frame updated), and Screen is what drawing both
// panes and the help bar afresh gives.
TEST_F(BrowserTest, EveryKindOfFrameShowsWhatAFullDrawWould) {
    dir.Dir("sub/inner");
    std::string longName(40, 't'); // its path as a title is cut to "…" and its end
    dir.Dir(longName + "/inner");
    for (int i = 0; i < 40; i++)
        dir.File("f" + std::to_string(i));
    for (const char* f : {"a1", "b1", "z1", "Street Fighter 1 (USA, Europe) (Rev 1).c"})
        dir.File(f);
    Open();
    KeyScript script;
    script.Idle(2)
        .Hold({Select})
        .Hold({Select, Down}, 36) // jumps, the initial's box moving with them
        .Hold({Select}, 2)
        .Hold({Select, Up})
        .Hold({Select})
        .Idle()
        .Hold({Select})
        .Hold({Select, Down})
        .Hold({Select, R}) // a page takes the box away
        .Idle()
        .Hold({Down}, 45)
        .Hold({Start}, 3)
        .Press({Select})
        .Hold({Select}, 3)
        .Idle()
        .Press({Right})
        .Hold({Up}, 60)
        .Press({Down})
        .Press({A})
        .Press({B})
        .Press({Left, Right})
        .Press({A})
        .Idle(3)
        .Hold({Up}, 150)
        .Press({Down})
        .Press({Down})
        .Press({A}) // into the long name
        .Press({Right})
        .Hold({Down}, 50)
        .Press({Left})
        .Press({Down})
        .Press({L}) // a popup that puts the screen back
        .Press({A})
        .Hold({Select}, 2)
        .Hold({Select, Down})
        .Idle(2);
    ScopedScript play(script);
    WindowPicture window;
    for (int frame = 0; PollsLeft() > 0; frame++) {
        StdoutCapture out;
        ASSERT_EQ(RunFrame(browser), FrameResult::Continue);
        std::vector<Uint8> shown = ScreenBytes();
        ASSERT_EQ(window.Bytes(), shown) << "frame " << frame << " left a change not updated";
        HelpBar fresh;
        DrawPanes(browser);
        DrawHelpBar(fresh, ButtonState.fired[Select]);
        ASSERT_EQ(ScreenBytes(), shown) << "frame " << frame;
    }
    EXPECT_EQ(left().path, dir / longName);
}

TEST_F(BrowserTest, ACursorStepDrawsAndUpdatesOnlyItsTwoRows) {
    for (int i = 0; i < 10; i++)
        dir.File("f" + std::to_string(i));
    Open();
    Frames(KeyScript().Idle().Press({Down}));
    Scribble();
    WindowPicture window;
    Frames(KeyScript().Press({Down}));
    EXPECT_EQ(left().cursorRow, 2);
    EXPECT_TRUE(Scribbled());
    EXPECT_EQ(window.flips, 0);
    ASSERT_EQ(window.updated.size(), 1u);
    SDL_Rect rows = window.updated[0];
    EXPECT_EQ(rows.x, 2);
    EXPECT_EQ(rows.y, 3 + 2 * (LineHeight + 1));
    EXPECT_EQ(rows.w, 155);
    EXPECT_EQ(rows.h, 2 * LineHeight + 1);
}

TEST_F(BrowserTest, RowsOnceDrawnAreNotRenderedAgain) {
    for (int i = 0; i < 29; i++)
        dir.File("f" + std::to_string(100 + i));
    Open();
    Frames(KeyScript().Idle().Hold({Down}, 100).Hold({Up}, 100).Press({Right}).Press({Left}));
    RenderCount count;
    Frames(KeyScript().Hold({Down}, 100).Hold({Up}, 100).Press({Right}).Press({Left}));
    EXPECT_EQ(count.Renders(), 0);
}

TEST_F(BrowserTest, APaneWhoseDirectoryVanishedFallsBackToWhatIsLeftAboveIt) {
    dir.Dir("sub/inner");
    dir.Dir("elsewhere/inner");
    Open();
    for (Pane* pane : {&left(), &right()}) {
        pane->path = dir / "sub/inner";
        RefreshPane(*pane);
    }
    ASSERT_EQ(rmdir((dir / "sub/inner").c_str()), 0);
    ASSERT_EQ(rmdir((dir / "sub").c_str()), 0);
    // The process stands somewhere else, where ".." and "inner" mean other things.
    ASSERT_EQ(chdir((dir / "elsewhere/inner").c_str()), 0);

    Frames(KeyScript().Press({B}));
    EXPECT_EQ(left().path, dir.Path());
    EXPECT_NE(output.find("chdir: " + dir.Path() + "\n"), std::string::npos) << output;

    RefreshPane(right()); // would otherwise end the program: the directory cannot be opened
    EXPECT_EQ(right().path, dir.Path());
    EXPECT_EQ(NamesOf(right().entries), (EntryNames{"../", "elsewhere/"}));
}

TEST_F(BrowserTest, SelectWithRAndLPagesByAWindowAndStopsAtTheEnds) {
    int page = VisibleRows + 1;
    int count = 3 * page + 5; // with "../"
    for (int i = 1; i < count; i++)
        dir.File("f" + std::to_string(10000 + i));
    Open();
    Frames(KeyScript().Press({Down}).Press({Down}).Press({Down}));
    KeyScript down = KeyScript().Hold({Select}).Hold({Select, R}).Hold({Select}).Idle();
    KeyScript up = KeyScript().Hold({Select}).Hold({Select, L}).Hold({Select}).Idle();
    struct Step {
        KeyScript& script;
        int top, row;
    } steps[] = {
        {down, page, 3},
        {down, 2 * page, 3},
        {down, 2 * page + 5, page - 2}, // the window stays full
        {down, 2 * page + 5, page - 1}, // the last entry
        {down, 2 * page + 5, page - 1},
        {up, page + 5, page - 1},
        {up, 5, page - 1},
        {up, 0, 4},
        {up, 0, 0}, // the first entry
        {up, 0, 0},
    };
    int n = 0;
    for (const Step& step : steps) {
        Frames(step.script);
        EXPECT_EQ(left().topIndex, step.top) << "step " << n;
        EXPECT_EQ(left().cursorRow, step.row) << "step " << n;
        n++;
    }
    EXPECT_EQ(right().topIndex + right().cursorRow, 0);
}

TEST_F(BrowserTest, HoldingSelectAndRPagesOnAsTheDirectionPadRepeats) {
    int page = VisibleRows + 1;
    for (int i = 1; i < 10 * page; i++)
        dir.File("f" + std::to_string(10000 + i));
    Open();
    // Fires at polls 0, 30, 32, 34, 36 and 38 of the hold.
    Frames(KeyScript().Hold({Select}).Hold({Select, R}, 40).Hold({Select}).Idle());
    EXPECT_EQ(left().topIndex + left().cursorRow, 6 * page);
    EXPECT_EQ(left().cursorRow, 0);

    // A short list: one page down is its last entry, one page up its first.
    ScratchDir few;
    for (const char* f : {"a", "b", "c"})
        few.File(f);
    left().path = few.Path();
    RefreshPane(left());
    Frames(KeyScript().Hold({Select}).Hold({Select, R}).Hold({Select}).Idle());
    EXPECT_EQ(SelectedName(left()), "c");
    Frames(KeyScript().Hold({Select}).Hold({Select, L}).Hold({Select}).Idle());
    EXPECT_EQ(SelectedName(left()), "../");
}

// What a pane shows, to tell that it stayed as it was.
std::string Shown(const Pane& pane) {
    std::string shown = pane.path + " " + std::to_string(pane.topIndex) + " " +
                        std::to_string(pane.cursorRow) + " " + std::to_string(pane.entryCount);
    for (const std::string& name : NamesOf(pane.entries))
        shown += " " + name;
    return shown;
}

// Runs one frame whose first polls are given; every popup is recorded and
// answered with A.
Outcome RecordedFrame(Browser& browser, const std::vector<Held>& polls) {
    return RunRecorded([&] { return (RunFrame(browser), 1); }, polls);
}

TEST_F(BrowserTest, ADirectoryThatCannotBeEnteredIsNamedInAPopupAndThePaneStays) {
    // Nested directories whose full path passes 2047 characters only at the last one.
    std::string name(200, 'n');
    std::string path = dir.Path();
    while (path.size() + 1 + name.size() < PathMax)
        path += "/" + name;
    std::string parent = path;
    path += "/" + name;
    dir.Dir(parent.substr(dir.Path().size() + 1));
    dir.Dir(path.substr(dir.Path().size() + 1));
    dir.Dir("gone");
    Open();

    struct Case {
        const char* what;
        std::string from;
        std::string entry;
        std::string shownPath;
        int error;
    } cases[] = {
        {"a path of PathMax characters", parent, name + "/", path, ENAMETOOLONG},
        {"a directory removed since it was listed", dir.Path(), "gone/", dir / "gone", ENOENT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        left().path = c.from;
        ASSERT_EQ(RefreshPane(left()), 1);
        while (SelectedName(left()) != c.entry && left().cursorRow < left().entryCount - 1)
            MoveDown(left());
        ASSERT_EQ(SelectedName(left()), c.entry);
        if (c.error == ENOENT) {
            ASSERT_EQ(rmdir((dir / "gone").c_str()), 0);
        }
        std::string before = Shown(left());
        StdoutCapture out;
        Outcome outcome = RecordedFrame(browser, {{A}});
        EXPECT_TRUE(ShowedMessages(outcome, {WithPath(PathFailureText(c.shownPath, c.error))}));
        EXPECT_EQ(Shown(left()), before);
        EXPECT_EQ(out.Text(), "");
    }
}

TEST_F(BrowserTest, AFolderAUserMayNotReadIsNamedInAPopupGoingInAndGoingUp) {
    if (!CanRunUnprivileged())
        GTEST_SKIP() << "cannot give up root's privileges to test file modes";
    dir.Dir("locked");
    dir.Dir("unlisted/sub");
    dir.File("unlisted/sub/file");
    GiveToUnprivileged(dir.Path());
    chmod((dir / "locked").c_str(), 0);
    chmod((dir / "unlisted").c_str(), 0111); // may be passed through, not read
    struct Case {
        const char* what;
        std::string from;
        std::string selected;
        Held held;
        std::string refused;
    } cases[] = {
        {"entering a folder of mode 000", dir.Path(), "locked/", {A}, dir / "locked"},
        {"going up into a folder that cannot be read",
         dir / "unlisted/sub",
         "../",
         {B},
         dir / "unlisted"},
    };
    Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        left().path = c.from;
        ASSERT_EQ(RefreshPane(left()), 1);
        while (SelectedName(left()) != c.selected && left().cursorRow < left().entryCount - 1)
            MoveDown(left());
        ASSERT_EQ(SelectedName(left()), c.selected);
        RunFrame(browser); // drawn, nothing pending
        std::string before = Shown(left());
        Outcome outcome = RunUnprivileged(
            [&] {
                StdoutCapture out;
                RunFrame(browser);
                return Shown(left()) == before && out.Text().empty() ? 1 : 0;
            },
            {c.held});
        ASSERT_TRUE(outcome.ran);
        EXPECT_EQ(outcome.result, 1);
        EXPECT_TRUE(ShowedMessages(outcome, {WithPath(c.refused + "\nPermission denied")}));
    }
}

// The pause before each frame's poll, as the scripted clock moves, run
// together: {pause, frames in a row with it}.
using Pauses = std::vector<std::pair<Uint32, int>>;

class IdleTest : public BrowserTest {
  protected:
    // Runs one frame per poll of the script, calling `after` with the number
    // of frames run so far; notes each frame's pause and the clock at its
    // end. Returns how the last frame ended.
    FrameResult TimedFrames(
        const KeyScript& script, const std::function<void(int frames)>& after = [](int) {}) {
        ScopedScript play(script);
        StdoutCapture out;
        FrameResult result = FrameResult::Continue;
        while (PollsLeft() > 0 && result == FrameResult::Continue) {
            Uint32 before = ScriptedClock();
            result = RunFrame(browser);
            Uint32 pause = ScriptedClock() - before;
            if (pauses.empty() || pauses.back().first != pause)
                pauses.push_back({pause, 0});
            pauses.back().second++;
            ends.push_back(ScriptedClock());
            after(static_cast<int>(ends.size()));
        }
        output += out.Text();
        return result;
    }

    Pauses pauses;
    std::vector<Uint32> ends;
};

// A key that went down and up again while the program waited before a poll.
void Tap(Button button) {
    for (Uint8 type : {SDL_KEYDOWN, SDL_KEYUP}) {
        SDL_Event event = {};
        event.type = type;
        event.key.keysym.sym = ButtonKeys[button];
        ASSERT_EQ(SDL_PushEvent(&event), 0);
    }
}

// Two seconds after the last frame that drew something or saw a button down,
// frames pause 40 ms; the frame that sees a press has paused 40 ms, the next
// ones pause 10 ms again, and the count of two seconds starts over once the
// button is let go. The first frame draws the first picture.
TEST_F(IdleTest, FramesPauseLongerAfterTwoQuietSecondsAndNotOnceAButtonIsDown) {
    dir.File("file");
    Open();
    TimedFrames(KeyScript().Idle(300).Hold({Down}, 5).Idle(250));
    EXPECT_EQ(pauses, (Pauses{{10, 201}, {40, 100}, {10, 204}, {40, 50}}));
    EXPECT_EQ(left().cursorRow, 1);
}

// A tap that goes down and up within one idle frame's pause is seen by that
// frame's poll, once: B goes up one level, not two.
TEST_F(IdleTest, ATapWithinOneIdleFrameFiresOnce) {
    dir.Dir("a/b");
    ASSERT_EQ(chdir((dir / "a/b").c_str()), 0);
    Open();
    TimedFrames(KeyScript().Idle(260), [](int frames) {
        if (frames == 250)
            Tap(B);
    });
    EXPECT_EQ(pauses, (Pauses{{10, 201}, {40, 50}, {10, 9}}));
    EXPECT_EQ(left().path, dir / "a");
    EXPECT_EQ(output, "path: " + (dir / "a/b") + "\nchdir: " + (dir / "a") + "\n");
}

// A press after idle frames repeats as ever: at the press, 300 ms later, then
// every 20 ms.
TEST_F(IdleTest, RepeatTimingIsTheSameAfterIdleFrames) {
    for (int i = 0; i < 40; i++)
        dir.File("f" + std::to_string(100 + i));
    Open();
    std::vector<Uint32> steps; // the clock at each step, from the press
    int row = 0;
    TimedFrames(KeyScript().Idle(250).Hold({Down}, 40), [&](int frames) {
        if (left().cursorRow != row)
            steps.push_back(ends[frames - 1] - ends[250]);
        row = left().cursorRow;
    });
    ASSERT_EQ(pauses.size(), 3u);
    EXPECT_EQ(pauses[1].first, 40u);
    EXPECT_EQ(steps, (std::vector<Uint32>{0, 300, 320, 340, 360, 380}));
}

// A quit request (a closed window, SIGTERM) ends the browser in the idle
// frame that it comes in.
TEST_F(IdleTest, AQuitRequestEndsTheBrowserDuringIdleFrames) {
    Open();
    EXPECT_EQ(TimedFrames(KeyScript().Idle(250).Quit().Idle(10)), FrameResult::Quit);
    EXPECT_EQ(pauses, (Pauses{{10, 201}, {40, 50}}));
}

} // namespace
