#include "app/browser.h"

#include "dialogs/help.h"
#include "fileops/batch.h"
#include "input/key_source.h"
#include "screen/display.h"
#include "screen/format.h"
#include "support/capture.h"
#include "support/entries.h"
#include "support/key_script.h"
#include "support/scratch_dir.h"
#include "support/screen_copy.h"
#include "support/tmpfs.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// A browser with the left pane in left/ and the right pane in right/ of a
// scratch directory, run frame by frame on a key script.
class EndingLineTest : public testing::Test {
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
    void Pick(Pane& pane, const std::string& name) {
        RefreshPane(pane);
        for (int i = 0; i < pane.entryCount; i++)
            if (pane.entries[i] == name)
                pane.cursorRow = i;
        ASSERT_EQ(SelectedName(pane), name);
    }
    // One frame on the script being played.
    void Frame() {
        StdoutCapture out;
        ASSERT_EQ(RunFrame(browser), FrameResult::Continue);
    }
    // Frames until the script has no poll left.
    void Frames() {
        while (PollsLeft() > 0)
            Frame();
    }
    Pane& left() { return browser.panes[0]; }
    Pane& right() { return browser.panes[1]; }

    ScratchDir dir;
    Browser browser;
};

// The help bar's row begins with the text as DrawHelpText draws it.
testing::AssertionResult HelpBarShows(const std::string& text) {
    std::vector<Uint8> shown = ScreenBytes();
    DrawHelpText(text.c_str());
    std::vector<Uint8> wanted = ScreenBytes();
    SDL_Rect all = {0, 0, ScreenWidth, ScreenHeight};
    SDL_Surface* copy = SDL_CreateRGBSurfaceFrom(shown.data(), ScreenWidth, ScreenHeight, 16,
                                                 ScreenWidth * 2, Screen->format->Rmask,
                                                 Screen->format->Gmask, Screen->format->Bmask, 0);
    SDL_UpperBlit(copy, nullptr, Screen, &all);
    SDL_FreeSurface(copy);
    int width = TextWidth(SmallFont, text.c_str());
    for (int y = HelpY; y < ScreenHeight; y++) {
        size_t at = (y * ScreenWidth + HelpX) * 2;
        if (memcmp(&shown[at], &wanted[at], width * 2) != 0)
            return testing::AssertionFailure() << "the help bar does not show \"" << text << "\"";
    }
    return testing::AssertionSuccess();
}

// After a copy the help bar says what it did, for 3 seconds of the clock,
// then shows the browser's buttons again.
TEST_F(EndingLineTest, ACopySaysWhatItDidForThreeSeconds) {
    dir.File("left/a", std::string(4096, 'a'));
    Pick(left(), "a");
    ScopedScript play(KeyScript().Press({Y}).Idle(400));
    Frame();
    ASSERT_TRUE(Exists(dir / "right/a"));
    EXPECT_TRUE(HelpBarShows("copied 1 entry, 4.0K in 0:00"));
    Uint32 taken = browser.helpBar.endingAt;
    bool gone = false;
    while (PollsLeft() > 0 && !gone) {
        Frame();
        Uint32 age = ScriptedClock() - taken;
        if (age < EndingLineTime) {
            ASSERT_TRUE(HelpBarShows("copied 1 entry, 4.0K in 0:00")) << age << " ms after";
        } else {
            EXPECT_LT(age, EndingLineTime + IdlePause);
            EXPECT_TRUE(HelpBarShows(HelpText));
            gone = true;
        }
    }
    EXPECT_TRUE(gone);
}

// A press ends the line at once and does what it does; Select pressed shows
// its own set, and after it the browser's buttons come back.
TEST_F(EndingLineTest, APressEndsItAndStillActs) {
    dir.File("left/a", "a");
    dir.File("left/b", "b");
    Pick(left(), "a");
    {
        ScopedScript play(KeyScript().Press({Y}).Idle(20).Press({Down}).Idle());
        Frames();
    }
    EXPECT_EQ(SelectedName(left()), "b");
    EXPECT_TRUE(HelpBarShows(HelpText));
    Pick(left(), "b");
    {
        ScopedScript play(KeyScript().Press({Y}).Idle(20).Hold({Select}, 3));
        Frames();
    }
    EXPECT_TRUE(HelpBarShows(SelectHelpText));
    {
        ScopedScript play(KeyScript().Idle(2));
        Frames();
    }
    EXPECT_TRUE(HelpBarShows(HelpText));
}

// What each command says as it ends: a batch of marks, a move within one file
// system, a delete, a move across file systems; and nothing after an "Error"
// popup or a stop.
TEST_F(EndingLineTest, EachCommandSaysWhatItDid) {
    dir.File("left/a", std::string(4096, 'a'));
    dir.File("left/b", std::string(4096, 'b'));
    dir.File("left/c", "c");
    RefreshPane(left());
    for (const char* name : {"a", "b"}) {
        for (int i = 0; i < left().entryCount; i++)
            if (left().entries[i] == std::string(name))
                left().cursorRow = i;
        ToggleMark(left());
    }
    ASSERT_EQ(left().markCount, 2);
    {
        ScopedScript play(KeyScript().Press({Y}).Idle(20));
        Frames();
    }
    EXPECT_TRUE(HelpBarShows("copied 2 entries, 8.0K in 0:00"));
    Pick(left(), "c");
    {
        ScopedScript play(KeyScript().Press({X}).Idle(20));
        Frames();
    }
    EXPECT_TRUE(Exists(dir / "right/c"));
    EXPECT_TRUE(HelpBarShows("moved 1 entry"));
    Pick(left(), "a");
    {
        ScopedScript play(KeyScript().Hold({Select, B}).Idle().Press({Right}).Press({A}).Idle(20));
        Frames();
    }
    EXPECT_FALSE(Exists(dir / "left/a"));
    EXPECT_TRUE(HelpBarShows("deleted 1 entry"));

    // The copy of b again finds its name taken: an "Error" popup, no line.
    Pick(left(), "b");
    {
        ScopedScript play(KeyScript().Press({Y}).Idle(20).Press({A}).Idle(20));
        Frames();
    }
    EXPECT_FALSE(browser.helpBar.ending);
    EXPECT_TRUE(HelpBarShows(HelpText));
    EXPECT_EQ(TakeEndingLine(), "");

    // A copy stopped by B: "copy stopped", no line.
    dir.File("left/big", std::string(3 * (1 << 20), 'g'));
    Pick(left(), "big");
    {
        ScopedScript play(KeyScript().Hold({Y}).Hold({B}).Idle(20).Press({A}).Idle(20));
        Frames();
    }
    EXPECT_FALSE(Exists(dir / "right/big"));
    EXPECT_FALSE(browser.helpBar.ending);
    EXPECT_TRUE(HelpBarShows(HelpText));

    ScopedTmpfs fs("1m");
    if (!fs.Mounted())
        GTEST_SKIP() << "cannot mount a tmpfs (needs root)";
    dir.File("left/song", std::string(3000, 's'));
    Show(right(), fs.Path());
    Pick(left(), "song");
    {
        ScopedScript play(KeyScript().Press({X}).Idle(20));
        Frames();
    }
    EXPECT_TRUE(Exists(fs / "song"));
    EXPECT_TRUE(HelpBarShows("moved 1 entry, 3.0K in 0:00"));
}

} // namespace
