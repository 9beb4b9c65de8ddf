/*
 * Checks moving through a list by the initials of its names: where the runs of equal initials
 * start, which letter is shown, where cursor and window land, and how the position bar follows.
 * The plain tests build a Pane in memory with PaneOf and call the functions directly. The JumpTest
 * ones create real files, then call Open, then play key scripts through Frames and look at the
 * pane state and the screen's pixels. The browser keeps its cursor and window from one script to
 * the next, so the order of the scripts within a test matters.
 */
#include "app/jump.h"

#include "app/browser.h"
#include "support/key_script.h"
#include "support/pixels.h"
#include "support/scratch_dir.h"
#include "support/screen_copy.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

namespace {

// A pane listing the names as given, in that order, the cursor on `selected`.
Pane PaneOf(const std::vector<std::string>& names, int selected = 0) {
    // Names lie end to end in one buffer, NUL-terminated, with the start of each in offsets. "../"
    // and "aa" give offsets 0 and 4.
    Pane pane;
    for (const std::string& name : names) {
        // The offset is the buffer's size before the name goes in; taken after the insert it would
        // point past the name.
        pane.entries.offsets.push_back(static_cast<uint32_t>(pane.entries.names.size()));
        pane.entries.names.insert(pane.entries.names.end(), name.begin(), name.end());
        pane.entries.names.push_back('\0');
    }
    pane.entryCount = static_cast<int>(names.size());
    // Comes after entryCount is set, since where the window lands depends on how near the list's
    // end is.
    PlaceEntry(pane, selected);
    return pane;
}

// The cursor is kept as a row within the window, so the index in the list is the sum: topIndex 10
// and cursorRow 3 select entry 13.
int Selected(const Pane& pane) {
    return pane.topIndex + pane.cursorRow;
}

// Only ASCII letters fold their case: "Apple" and "apple" side by side make one run, while names
// starting with É and é make two. Up from inside a run goes to that run's first entry, and from
// there to the run before it. The parent entry is passed over and does not split a run.
TEST(Jump, FollowsTheRunsOfInitialsBothWaysAndWrapsAround) {
    struct Case {
        const char* what;
        std::vector<std::string> names;
        int from, down, up; // indices; -1: no run to jump to
    } cases[] = {
        // Byte order: the runs follow the list, A, Z, A.
        {"from the parent", {"../", "Apple", "Zed", "apple"}, 0, 1, 3},
        {"from the first run", {"../", "Apple", "Zed", "apple"}, 1, 2, 3},
        {"from the last run", {"../", "Apple", "Zed", "apple"}, 3, 1, 2},
        {"letters in either case", {"../", "Apple", "apple", "banana"}, 2, 3, 1},
        {"within a run, up to its first", {"../", "Apple", "apple", "avocado", "banana"}, 3, 4, 1},
        {"a non-ASCII initial",
         {"../", "zeta",
          "\xC3\x89"
          "b\xC3\xA8ne",
          "\xC3\x89"
          "cole",
          "\xC3\xA9t\xC3\xA9"},
         2,
         4,
         1},
        {"bytes of no character",
         {"../", "\xC3x", "\xC3\x89t\xC3\xA9", "\xFE",
          "\xFF"
          "1",
          "\xFF"
          "2"},
         4,
         1,
         3},
        {"the directories' run ends where the files begin",
         {"../", "alpha/", "apps/", "apple", "axe"},
         1,
         3,
         3},
        {"files back to the directories", {"../", "alpha/", "apps/", "apple", "axe"}, 3, 1, 1},
        {"one run", {"../", "aa", "ab", "ac"}, 2, 1, 1},
        {"one run, from its first", {"../", "aa", "ab", "ac"}, 1, 1, 1},
        {"the parent inside a run", {".-x/", "../", ".a/", "b/"}, 2, 3, 0},
        {"only the parent", {"../"}, 0, -1, -1},
    };
    // With a single run the target can be the selected entry itself; JumpDown still returns 1
    // then, and 0 only where the expected index is -1.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Pane pane = PaneOf(c.names, c.from);
        // Both lookups are compared before JumpDown, which moves the cursor they start from.
        EXPECT_EQ(NextRunStart(pane), c.down);
        EXPECT_EQ(RunStartBefore(pane), c.up);
        EXPECT_EQ(JumpDown(pane), c.down >= 0 ? 1 : 0);
        EXPECT_EQ(Selected(pane), c.down >= 0 ? c.down : c.from);
    }
}

// The upper case is ASCII only here too: é comes back unchanged. A multi-byte character is
// returned whole, and the parent entry gives an empty string, meaning no initial.
TEST(Jump, ShowsTheInitialInUpperCaseAndABrokenByteAsAQuestionMark) {
    struct Case {
        std::string entry, initial;
    } cases[] = {
        {"apple", "A"},
        {"Zed", "Z"},
        {"42.txt", "4"},
        {"\xC3\xA9t\xC3\xA9", "\xC3\xA9"},
        {"\xFF"
         "abc",
         "?"},
        {"\xC3x", "?"},
        {"music/", "M"},
        {"../", ""},
        {"\xF0\x9F\x98\x80.png", "\xF0\x9F\x98\x80"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(InitialOf(c.entry.c_str()), c.initial) << c.entry;
}

TEST(PlaceEntry, PutsTheEntryOnTheTopRowUnlessTheListsEndIsNearer) {
    // VisibleRows is the index of the last row, so a full window holds one entry more.
    int rows = VisibleRows + 1;
    struct Case {
        const char* what;
        int count, index, top, row;
    } cases[] = {
        {"at the top", 3 * rows, rows + 2, rows + 2, 0},
        {"the first whose window is full", 3 * rows, 2 * rows, 2 * rows, 0},
        {"near the end", 3 * rows, 3 * rows - 3, 2 * rows, rows - 3},
        {"the last entry", 3 * rows, 3 * rows - 1, 2 * rows, rows - 1},
        {"a short list", rows - 4, rows - 6, 0, rows - 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cursor starts on the last entry, so PlaceEntry has to replace an old position in
        // both topIndex and cursorRow.
        Pane pane = PaneOf(std::vector<std::string>(c.count, "f"), c.count - 1);
        PlaceEntry(pane, c.index);
        EXPECT_EQ(pane.topIndex, c.top);
        EXPECT_EQ(pane.cursorRow, c.row);
    }
}

// The rows' height, from the top of the first row to the bottom of the last.
int RowsHeight() {
    return RowY(VisibleRows) + LineHeight - RowY(0);
}

// The bar's length is to the rows' height as the window is to the list: a quarter for four
// windows. For 2,000 entries 4 pixels are expected, and at the list's end place + length equals
// the height, so the bar touches the bottom. Length 0 means no bar, and then the names keep their
// full 155 pixels.
TEST(PositionBar, ShowsTheWindowsLengthAndPlaceAtBothEnds) {
    int rows = VisibleRows + 1;
    int height = RowsHeight();
    struct Case {
        const char* what;
        int count, top, place, length;
    } cases[] = {
        {"no more entries than rows", rows, 0, 0, 0},
        {"four windows, at the top", 4 * rows, 0, 0, height / 4},
        {"four windows, the second", 4 * rows, rows, height / 4, height / 4},
        {"four windows, at the end", 4 * rows, 3 * rows, height - height / 4, height / 4},
        {"2,000 entries, at the top", 2000, 0, 0, 4},
        {"2,000 entries, at the end", 2000, 2000 - rows, height - 4, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Pane pane = PaneOf(std::vector<std::string>(c.count, "f"));
        pane.topIndex = c.top;
        Bar bar = BarOf(pane);
        EXPECT_EQ(bar.place, c.place);
        EXPECT_EQ(bar.length, c.length);
        EXPECT_EQ(NameWidth(pane), c.length ? 155 - 4 : 155);
    }
}

// A browser in a scratch folder, run on key scripts.
class JumpTest : public testing::Test {
  protected:
    void SetUp() override { ASSERT_EQ(chdir(dir.Path().c_str()), 0); }
    // Leaves the scratch directory before the fixture's members are destroyed. The "!" is there
    // because GCC still warns about an ignored result under a bare void cast.
    void TearDown() override { (void)!chdir(HomeDir.c_str()); }

    // Not part of SetUp, because the tests create their files first. The frame drawn here puts the
    // list on the screen before a script runs.
    void Open() {
        StartBrowser(browser);
        ShowFrame(browser, true);
    }
    // Ends only because frames use up the script's polls. An Idle at a script's end gives a poll
    // with no key held, so the next script starts with fresh presses.
    void Frames(const KeyScript& script) {
        ScopedScript play(script);
        while (PollsLeft() > 0)
            RunFrame(browser);
    }
    Pane& left() { return browser.panes[0]; }

    ScratchDir dir;
    Browser browser;
};

TEST_F(JumpTest, SelectWithDownAndUpJumpAndRepeatWhileHeld) {
    int rows = VisibleRows + 1;
    // Eight runs of rows entries each, after "../".
    for (char initial : std::string("abcdefgh"))
        for (int i = 0; i < rows; i++)
            dir.File(std::string(1, initial) + std::to_string(100 + i));
    // Entry 0 is "../" and a100 is entry 1. Each run fills one window exactly, so a run's first
    // entry can stand on the top row with its whole run below it.
    Open();
    Frames(KeyScript().Hold({Select}).Hold({Select, Down}).Hold({Select}));
    EXPECT_EQ(SelectedName(left()), "a100");
    EXPECT_EQ(left().cursorRow, 0);
    // Held for 40 polls, it jumps at polls 0, 30, 32, 34, 36 and 38, as Down steps.
    Frames(KeyScript().Hold({Select}).Hold({Select, Down}, 40).Hold({Select}).Idle());
    EXPECT_EQ(SelectedName(left()), "g100");
    EXPECT_EQ(left().cursorRow, 0);
    // Two polls make one jump, as the repeat begins only at poll 30. h100 is entry 7 * rows + 1 of
    // 8 * rows + 1, so the window starting there is exactly the last one.
    Frames(KeyScript().Hold({Select}).Hold({Select, Down}, 2).Hold({Select}).Idle());
    EXPECT_EQ(SelectedName(left()), "h100");
    EXPECT_EQ(left().topIndex + rows, left().entryCount); // the end is nearer: the last rows
    Frames(KeyScript().Press({Down}).Press({Down}));
    EXPECT_EQ(SelectedName(left()), "h102");
    Frames(KeyScript().Hold({Select}).Hold({Select, Up}).Hold({Select}).Idle());
    EXPECT_EQ(SelectedName(left()), "h100");
    // 31 polls reach the first repeat: poll 0 goes from h100 to g100, poll 30 on to f100.
    Frames(KeyScript().Hold({Select}).Hold({Select, Up}, 31).Hold({Select}).Idle());
    EXPECT_EQ(SelectedName(left()), "f100");
    Frames(KeyScript().Hold({Select}).Hold({Select, Down}, 3).Hold({Select}).Idle());
    EXPECT_EQ(SelectedName(left()), "g100");
    Frames(KeyScript().Hold({Select}).Hold({Select, Down}).Hold({Select}).Idle());
    Frames(KeyScript().Hold({Select}).Hold({Select, Down}).Hold({Select}).Idle());
    EXPECT_EQ(SelectedName(left()), "a100"); // wrapped around
    Frames(KeyScript().Hold({Select}).Hold({Select, Up}).Hold({Select}).Idle());
    EXPECT_EQ(SelectedName(left()), "h100");
}

TEST_F(JumpTest, TheInitialShowsLargeWhileSelectStaysHeldAfterAJump) {
    for (const char* name : {"apple", "avocado", "melon", "mango", "zucchini"})
        dir.File(name);
    Open();
    // Taken with the cursor on "../"; the comparison further down holds only once the cursor is
    // back on that row.
    std::vector<Uint8> before = ScreenBytes();
    Frames(KeyScript().Hold({Select}, 3));
    EXPECT_TRUE(browser.initial.empty()); // Select alone shows no initial

    // Select alone between the two chords releases Down, so the second is a new press and not a
    // held one: first to apple, then to mango, which sorts before melon.
    Frames(KeyScript().Hold({Select}).Hold({Select, Down}).Hold({Select}).Hold({Select, Down}));
    ASSERT_EQ(SelectedName(left()), "mango");
    SDL_Rect box = InitialBoxPlace(left(), 2);
    EXPECT_GE(box.h, 2 * LineHeight);
    EXPECT_GE(box.y, RowY(left().cursorRow) + LineHeight); // below the selected row
    EXPECT_LE(box.x + box.w, 2 + 155);
    EXPECT_EQ(PixelAt(box.x, box.y), OnScreen(Blue));
    EXPECT_EQ(PixelAt(box.x + 2, box.y + 2), OnScreen(White));
    // The 2 pixel inset leaves out the blue frame, so blue found inside can only be the letter.
    EXPECT_TRUE(AnyPixel(box.x + 2, box.y + 2, box.w - 4, box.h - 4, Blue)); // the "M"
    // The letter is drawn large: the ink of an "M" of the row's font is not as high.
    int inkTop = box.y + box.h, inkBottom = box.y;
    for (int y = box.y + 2; y < box.y + box.h - 2; y++)
        if (AnyPixel(box.x + 2, y, box.w - 4, 1, Blue)) {
            inkTop = std::min(inkTop, y);
            inkBottom = y;
        }
    EXPECT_GT(inkBottom - inkTop, LineHeight);

    // Let go, the box goes and the rows under it come back.
    Frames(KeyScript().Idle());
    EXPECT_TRUE(browser.initial.empty());
    // mango is entry 3, so three steps up lead back to "../".
    Frames(KeyScript().Press({Up}).Press({Up}).Press({Up}));
    ASSERT_EQ(left().cursorRow, 0);
    EXPECT_EQ(ScreenBytes(), before);

    // A step of the focus takes it away as well, Select still held.
    Frames(KeyScript().Hold({Select}).Hold({Select, Down}));
    EXPECT_EQ(browser.initial, "A");
    Frames(KeyScript().Hold({Select}).Hold({Select, Right}).Hold({Select}));
    EXPECT_TRUE(browser.initial.empty());
}

TEST_F(JumpTest, TheBarStandsAtTheRowsRightEdgeAndNamesStopBeforeIt) {
    int rows = VisibleRows + 1;
    // Starts at 1 because "../" is an entry too: 4 * rows in all, so the bar is a quarter of the
    // height. The names are wide enough to run into the bar if they were not cut.
    for (int i = 1; i < 4 * rows; i++)
        dir.File(std::string(60, 'W') + std::to_string(100 + i));
    Open();
    int height = RowsHeight();
    // The bar takes columns 154 to 156 and the names end at column 152, which leaves column 153 as
    // a gap.
    int barX = 2 + 155 - 3;
    EXPECT_TRUE(AllPixels(barX, RowY(0), 3, height / 4, White));
    EXPECT_TRUE(AllPixels(barX, RowY(0) + height / 4, 3, height - height / 4, Black));
    EXPECT_TRUE(AllPixels(2 + 151, RowY(0), 1, height, Black)); // the names stop 4 pixels earlier
    EXPECT_TRUE(AnyPixel(2 + 140, RowY(1), 11, LineHeight, White));
    // The other pane's bar is grey.
    EXPECT_TRUE(AllPixels(163 + 155 - 3, RowY(0), 3, height / 4, Grey));

    // The window is expected to move on by one full page, which puts the bar on the second
    // quarter.
    Frames(KeyScript().Hold({Select}).Hold({Select, R}).Hold({Select}).Idle());
    EXPECT_TRUE(AllPixels(barX, RowY(0), 3, height / 4, Black));
    EXPECT_TRUE(AllPixels(barX, RowY(0) + height / 4, 3, height / 4, White));
    // With the repeat counted above, 200 polls make 86 steps: poll 0, then every second poll from
    // 30 to 198.
    Frames(KeyScript().Hold({Down}, 200));
    EXPECT_TRUE(AllPixels(barX, RowY(0), 3, height - height / 4, Black));
    EXPECT_TRUE(AllPixels(barX, RowY(0) + height - height / 4, 3, height / 4, White));
}

} // namespace
