#include "app/menu.h"

#include "app/browser.h"
#include "app/jump.h"
#include "app/state.h"
#include "screen/display.h"
#include "screen/text.h"
#include "support/capture.h"
#include "support/entries.h"
#include "support/flips.h"
#include "support/key_script.h"
#include "support/pixels.h"
#include "support/scratch_dir.h"
#include "support/screen_copy.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

namespace {

// A browser started in a scratch directory, run frame by frame on a key script.
class MenuTest : public testing::Test {
  protected:
    void SetUp() override { ASSERT_EQ(chdir(dir.Path().c_str()), 0); }
    void TearDown() override { (void)!chdir(HomeDir.c_str()); }

    void Open() {
        StdoutCapture out;
        StartBrowser(browser);
        output += out.Text();
    }

    FrameResult Frames(const KeyScript& script) {
        ScopedScript play(script);
        StdoutCapture out;
        FrameResult result = FrameResult::Continue;
        while (PollsLeft() > 0 && result == FrameResult::Continue)
            result = RunFrame(browser);
        output += out.Text();
        return result;
    }

    std::vector<std::string> Labels() {
        std::vector<std::string> labels;
        for (const MenuItem& item : MenuItems(browser))
            labels.push_back(item.label);
        return labels;
    }

    // Opens the menu, moves down to the item and runs it.
    void Choose(const std::string& label) {
        std::vector<std::string> labels = Labels();
        auto at = std::find(labels.begin(), labels.end(), label);
        ASSERT_NE(at, labels.end()) << label;
        KeyScript script = OpenMenu();
        for (auto i = labels.begin(); i != at; ++i)
            script.Press({Down});
        Frames(script.Press({A}).Idle());
    }

    static KeyScript OpenMenu() { return KeyScript().Hold({Select}).Hold({Select, Left}).Idle(); }

    // Places the cursor on the named entry of the pane.
    void Place(Pane& pane, const std::string& name) {
        for (int i = 0; i < pane.entryCount; i++)
            if (name == pane.entries[i])
                return PlaceEntry(pane, i);
        FAIL() << name << " is not listed";
    }

    Pane& left() { return browser.panes[0]; }
    Pane& right() { return browser.panes[1]; }

    ScratchDir dir;
    Browser browser;
    std::string output;
};

using Names = std::vector<std::string>;

TEST_F(MenuTest, SelectWithLeftOpensItAndUpDownAThenBWork) {
    dir.Dir("sub");
    Open();
    Frames(KeyScript().Press({Right}).Press({Down}).Press({A})); // the right pane in sub
    ASSERT_EQ(right().path, dir / "sub");
    std::vector<std::vector<Uint8>> shown;
    FlipWatch watch([&] { shown.push_back(ScreenBytes()); });

    // B closes it: nothing ran, and Select with Left did not move the focus.
    Frames(OpenMenu().Press({B}).Idle());
    EXPECT_EQ(browser.focusedPane, 1);
    EXPECT_EQ(right().path, dir / "sub");
    EXPECT_EQ(left().path, dir.Path());
    EXPECT_GE(shown.size(), 2u); // the menu, then the screen put back

    // Down held repeats and stops at the last item, "Natural order"; the one
    // before it is "Other pane here".
    Frames(OpenMenu().Hold({Down}, 80).Idle().Press({Up}).Press({Up}).Press({A}).Idle());
    EXPECT_EQ(left().path, dir / "sub");
    EXPECT_EQ(browser.focusedPane, 1);

    // Up stops at the first item: hide hidden entries.
    Frames(OpenMenu().Press({Down}).Press({Down}).Hold({Up}, 80).Idle().Press({A}).Idle());
    EXPECT_TRUE(left().view.hideHidden);
    EXPECT_TRUE(right().view.hideHidden);

    // Left alone still moves the focus; held with Select it opens the menu once.
    Frames(KeyScript().Press({Left}));
    EXPECT_EQ(browser.focusedPane, 0);
    Frames(KeyScript()
               .Hold({Select})
               .Hold({Select, Left}, 80)
               .Hold({Select, Left, B})
               .Hold({Select, Left}, 40)
               .Idle());
    EXPECT_EQ(PollsLeft(), 0);
    EXPECT_EQ(browser.focusedPane, 0);
}

TEST_F(MenuTest, ShowsItsButtonsInTheHelpBarAndPutsTheBrowsersBack) {
    Open();
    Frames(KeyScript().Hold({Select}));
    std::vector<Uint8> before = ScreenBytes();
    std::vector<std::vector<Uint8>> shown;
    {
        FlipWatch watch([&] { shown.push_back(ScreenBytes()); });
        Frames(OpenMenu().Press({B}).Idle());
    }
    ASSERT_GE(shown.size(), 2u);
    // The bar's row of the menu's picture is the menu's text alone.
    ClearScreen(Black);
    BlitText(RenderShaded(SmallFont, MenuHelpText, Black, White), 2, 230);
    std::vector<Uint8> bar = ScreenBytes();
    size_t from = static_cast<size_t>(230) * Screen->pitch;
    EXPECT_TRUE(std::equal(bar.begin() + from, bar.end(), shown[0].begin() + from));
    // The menu closed on the picture it opened over.
    EXPECT_EQ(shown[1], before);
    EXPECT_STREQ(MenuHelpText, "A: run   B: close   UP/DOWN: choose");
}

TEST_F(MenuTest, HidingKeepsTheCursorPlaceAndTakesTheHiddenMarksAway) {
    dir.Dir(".Trashes");
    dir.Dir("c");
    for (const char* f : {".DS_Store", "._a.jpg", "a.jpg", "b"})
        dir.File(f);
    Open();
    ASSERT_EQ(NamesOf(left().entries),
              (Names{"../", ".Trashes/", "c/", ".DS_Store", "._a.jpg", "a.jpg", "b"}));
    EXPECT_EQ(Labels()[0], "Hide hidden entries");
    // Marks on .DS_Store and a.jpg, the cursor on ._a.jpg.
    Place(left(), ".DS_Store");
    Frames(KeyScript().Press({Start}).Press({Down}).Press({Start}).Press({Up}).Press({Up}));
    ASSERT_EQ(SelectedName(left()), "._a.jpg");

    Choose("Hide hidden entries");
    for (Pane* pane : {&left(), &right()}) {
        EXPECT_EQ(NamesOf(pane->entries), (Names{"../", "c/", "a.jpg", "b"}));
        EXPECT_EQ(pane->entryCount, 4);
        EXPECT_EQ(pane->hiddenCount, 3);
    }
    EXPECT_EQ(SelectedName(left()), "a.jpg"); // the nearest one below
    EXPECT_EQ(MarkedNames(left()), (Names{"a.jpg"}));
    EXPECT_EQ(left().markCount, 1);
    EXPECT_EQ(Labels()[0], "Show hidden entries (3)");

    // Showing them lists them again; the marks and the selection stay.
    Choose("Show hidden entries (3)");
    EXPECT_EQ(NamesOf(left().entries),
              (Names{"../", ".Trashes/", "c/", ".DS_Store", "._a.jpg", "a.jpg", "b"}));
    EXPECT_EQ(SelectedName(left()), "a.jpg");
    EXPECT_EQ(MarkedNames(left()), (Names{"a.jpg"}));
    EXPECT_EQ(Labels()[0], "Hide hidden entries");

    // A hidden entry with none below it gives way to the one above it; a
    // pane listed anew, here by entering a folder, hides them as well.
    dir.File("c/.z");
    dir.File("c/y");
    Place(left(), "c/");
    Frames(KeyScript().Press({A}));
    Place(left(), ".z");
    Choose("Hide hidden entries");
    EXPECT_EQ(SelectedName(left()), "y");
    Frames(KeyScript().Press({B}));
    EXPECT_EQ(NamesOf(left().entries), (Names{"../", "c/", "a.jpg", "b"}));
    EXPECT_EQ(Labels()[0], "Show hidden entries (3)");
    // The count is the focused pane's.
    Frames(KeyScript().Press({Right}).Press({Down}).Press({A}));
    EXPECT_EQ(Labels()[0], "Show hidden entries (1)");
}

TEST_F(MenuTest, HidingKeepsTheCursorOnItsRowWhereTheListAllows) {
    for (int i = 0; i < 40; i++)
        dir.File("f" + std::to_string(100 + i));
    for (int i = 0; i < 5; i++)
        dir.File(".h" + std::to_string(i)); // listed before the f files
    Open();
    Place(left(), "f120");
    int row = left().cursorRow;
    SetHidden(left(), true);
    EXPECT_EQ(SelectedName(left()), "f120");
    EXPECT_EQ(left().cursorRow, row);
    SetHidden(left(), false);
    EXPECT_EQ(SelectedName(left()), "f120");
    EXPECT_EQ(left().cursorRow, row);
}

TEST_F(MenuTest, MarksAllOrByTheSelectedFilesExtension) {
    dir.Dir("d.jpg");
    for (const char* f :
         {"a.JPG", "b.jpg", "c.jpeg", "e.Jpg", "jpg", ".jpg", "..x.jpg", "f.tar.jpg"})
        dir.File(f);
    Open();
    // ../ d.jpg/ ..x.jpg .jpg a.JPG b.jpg c.jpeg e.Jpg f.tar.jpg jpg
    struct Case {
        const char* selected;
        const char* item; // none: no item by extension
        Names marked;
    } cases[] = {
        {"b.jpg", "Mark all .jpg", {"a.JPG", "b.jpg", "e.Jpg", "f.tar.jpg"}},
        {"a.JPG", "Mark all .JPG", {"a.JPG", "b.jpg", "e.Jpg", "f.tar.jpg"}},
        {"c.jpeg", "Mark all .jpeg", {"c.jpeg"}},
        {"d.jpg/", nullptr, {}},
        {"jpg", nullptr, {}},
        {".jpg", nullptr, {}},
        {"../", nullptr, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.selected);
        ClearMarks(left());
        Place(left(), c.selected);
        Names labels = Labels();
        Names expected = {"Hide hidden entries", "Mark all",  "Clear marks",
                          "Other pane here",     "Checksums", "Natural order"};
        if (c.item)
            expected.insert(expected.begin() + 2, c.item);
        EXPECT_EQ(labels, expected);
        if (c.item)
            Choose(c.item);
        EXPECT_EQ(MarkedNames(left()), c.marked);
        EXPECT_EQ(SelectedName(left()), c.selected);
    }

    // Mark all adds to the marks, leaving out only ../ and ..x.jpg; Clear
    // marks takes them all away.
    Place(left(), "b.jpg");
    Choose("Mark all .jpg");
    Choose("Mark all");
    EXPECT_EQ(MarkedNames(left()),
              (Names{"d.jpg/", ".jpg", "a.JPG", "b.jpg", "c.jpeg", "e.Jpg", "f.tar.jpg", "jpg"}));
    EXPECT_EQ(left().markCount, 8);
    EXPECT_EQ(right().markCount, 0);
    Choose("Clear marks");
    EXPECT_EQ(left().markCount, 0);
    EXPECT_EQ(MarkedNames(left()), Names{});
}

TEST_F(MenuTest, TheTitleCountsTheMarksAndKeepsTheCountWholeWhenCut) {
    std::string deep = "a-rather-long-folder-name/another-long-folder-name/and-one-more";
    dir.Dir(deep);
    for (const char* f : {"x", "y", "z"})
        dir.File(deep + "/" + f);
    ASSERT_EQ(chdir((dir / deep).c_str()), 0);
    Open();
    Frames(KeyScript().Idle());
    EXPECT_EQ(PaneTitle(left()), left().path);

    // Two marks by Start: the title is drawn again without a full redraw.
    Frames(KeyScript().Press({Down}).Press({Start}).Press({Start}).Idle());
    EXPECT_EQ(browser.shown[0].title, left().path + " [2]");
    std::vector<Uint8> drawn = ScreenBytes();
    // What the band shows: the path's end after "…", then " [2]" whole.
    std::string fitted = FitTitle(MainFont, left().path, " [2]", 155);
    ASSERT_NE(fitted.find(Ellipsis), std::string::npos);
    ASSERT_EQ(fitted.substr(fitted.size() - 4), " [2]");
    ClearScreen(Black);
    BlitText(RenderShaded(MainFont, fitted.c_str(), Blue, White), 2, 3, 155, LineHeight);
    std::vector<Uint8> expected = ScreenBytes();
    int bytes = Screen->format->BytesPerPixel;
    for (int y = 3; y < 3 + LineHeight; y++) {
        size_t at = static_cast<size_t>(y) * Screen->pitch + 2 * bytes;
        EXPECT_TRUE(
            std::equal(drawn.begin() + at, drawn.begin() + at + 155 * bytes, expected.begin() + at))
            << "row " << y;
    }
    EXPECT_EQ(browser.shown[1].title, right().path); // the other pane has none

    Choose("Mark all");
    EXPECT_EQ(browser.shown[0].title, left().path + " [3]");
    Choose("Clear marks");
    EXPECT_EQ(browser.shown[0].title, left().path);
}

TEST_F(MenuTest, OtherPaneHereShowsTheFolderWithTheSameEntryPlaced) {
    dir.Dir("sub");
    for (int i = 0; i < 30; i++)
        dir.File("sub/f" + std::to_string(100 + i));
    dir.File("sub/.hidden");
    Open();
    Frames(KeyScript().Press({Down}).Press({A}));
    Place(left(), "f125");
    Frames(KeyScript().Press({Up}).Press({Start})); // f124 marked, f125 selected
    output.clear();
    Choose("Other pane here");
    EXPECT_EQ(right().path, dir / "sub");
    EXPECT_EQ(NamesOf(right().entries), NamesOf(left().entries));
    EXPECT_EQ(SelectedName(right()), "f125");
    EXPECT_EQ(right().cursorRow, left().cursorRow);
    EXPECT_EQ(right().topIndex, left().topIndex);
    EXPECT_EQ(right().markCount, 0);
    EXPECT_EQ(MarkedNames(left()), (Names{"f124"}));
    EXPECT_EQ(browser.focusedPane, 0);
    EXPECT_EQ(output, "chdir: " + dir / "sub" + "\n");
}

TEST_F(MenuTest, NaturalOrderSortsBothPanesAgainAndTheJumpsFollowIt) {
    dir.Dir("disc10");
    dir.Dir("disc2");
    for (const char* f : {"game10.sav", "game2.sav", "Zelda", "apple", "Apple"})
        dir.File(f);
    dir.File("disc10/b1");
    dir.File("disc10/B10");
    dir.File("disc10/b2");
    Open();
    ASSERT_EQ(NamesOf(left().entries), (Names{"../", "disc10/", "disc2/", "Apple", "Zelda", "apple",
                                              "game10.sav", "game2.sav"}));
    Place(left(), "Zelda");
    Frames(KeyScript().Press({Start})); // Zelda marked, apple selected
    EXPECT_EQ(Labels().back(), "Natural order");

    Choose("Natural order");
    Names natural = {"../",   "disc2/",    "disc10/",    "Apple",
                     "apple", "game2.sav", "game10.sav", "Zelda"};
    EXPECT_EQ(NamesOf(left().entries), natural);
    EXPECT_EQ(NamesOf(right().entries), natural);
    EXPECT_EQ(SelectedName(left()), "apple");
    EXPECT_EQ(MarkedNames(left()), (Names{"Zelda"}));
    EXPECT_EQ(Labels().back(), "Byte order");

    // In natural order Apple and apple are one run: from the top, Select
    // with Down reaches disc2/, Apple, game2.sav, then Zelda.
    PlaceEntry(left(), 0);
    Names reached;
    for (int i = 0; i < 4; i++) {
        Frames(KeyScript().Hold({Select}).Hold({Select, Down}).Idle());
        reached.push_back(SelectedName(left()));
    }
    EXPECT_EQ(reached, (Names{"disc2/", "Apple", "game2.sav", "Zelda"}));

    // A folder listed anew comes in the order in force.
    Place(left(), "disc10/");
    Frames(KeyScript().Press({A}));
    EXPECT_EQ(NamesOf(left().entries), (Names{"../", "b1", "b2", "B10"}));

    Choose("Byte order");
    EXPECT_EQ(NamesOf(left().entries), (Names{"../", "B10", "b1", "b2"}));
    EXPECT_EQ(NamesOf(right().entries), (Names{"../", "disc10/", "disc2/", "Apple", "Zelda",
                                               "apple", "game10.sav", "game2.sav"}));
    EXPECT_EQ(Labels().back(), "Natural order");
}

TEST_F(MenuTest, TheHiddenChoiceIsKeptInTheState) {
    dir.Dir("sub");
    for (const char* f : {".DS_Store", "._a.jpg", "a.jpg"})
        dir.File(f);
    dir.File("sub/.x");
    Open();
    EXPECT_FALSE(StateOf(browser).hideHidden);
    Choose("Hide hidden entries");
    SavedState state = StateOf(browser);
    EXPECT_TRUE(state.hideHidden);

    // A start from that state hides them in both panes, wherever they start.
    state.panes[1] = {dir / "sub", ""};
    Browser again;
    {
        StdoutCapture out;
        StartBrowser(again, &state);
    }
    EXPECT_EQ(NamesOf(again.panes[0].entries), (Names{"../", "sub/", "a.jpg"}));
    EXPECT_EQ(again.panes[0].hiddenCount, 2);
    EXPECT_EQ(NamesOf(again.panes[1].entries), (Names{"../"}));
    EXPECT_TRUE(again.panes[1].view.hideHidden);
    state.hideHidden = false;
    Browser shown;
    {
        StdoutCapture out;
        StartBrowser(shown, &state);
    }
    EXPECT_EQ(NamesOf(shown.panes[0].entries),
              (Names{"../", "sub/", ".DS_Store", "._a.jpg", "a.jpg"}));
}

TEST_F(MenuTest, TheOrderIsKeptAcrossARestart) {
    for (const char* f : {"game10.sav", "game2.sav", "Zelda", "apple"})
        dir.File(f);
    Open();
    Choose("Natural order");
    // Written at the quit and read at the next start, as main does.
    ScratchDir folder;
    ASSERT_EQ(WriteState(folder.Path(), StateOf(browser)), 0);
    SavedState read;
    ASSERT_TRUE(ReadState(folder.Path(), read));
    EXPECT_TRUE(read.naturalOrder);
    Browser again;
    {
        StdoutCapture out;
        StartBrowser(again, &read);
    }
    Names natural = {"../", "apple", "game2.sav", "game10.sav", "Zelda"};
    EXPECT_EQ(NamesOf(again.panes[0].entries), natural);
    EXPECT_EQ(NamesOf(again.panes[1].entries), natural);
    EXPECT_EQ(again.panes[0].view.order, ListOrder::Natural);

    // And back to byte order, kept as well.
    Choose("Byte order");
    ASSERT_EQ(WriteState(folder.Path(), StateOf(browser)), 0);
    ASSERT_TRUE(ReadState(folder.Path(), read));
    EXPECT_FALSE(read.naturalOrder);
}

} // namespace
