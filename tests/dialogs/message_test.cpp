/*
 * Runs the modal popups against scripted button input and checks what they return, how many polls
 * they use up and what they leave on the screen. The script must be in place before a popup opens;
 * when it runs out, ScriptEnded is thrown, which is also how a popup is kept on screen for pixel
 * checks. Expected positions are worked out from the popup's size on a 320 x 240 screen. The later
 * tests need no input and measure texts and heights with WrapText.
 */
#include "dialogs/message.h"

#include "dialogs/popup.h"
#include "screen/text.h"
#include "screen/utf8.h"
#include "support/capture.h"
#include "support/key_script.h"
#include "support/pixels.h"
#include "support/screen_copy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>

#include <string>
#include <vector>

namespace {

const SDL_Color Panel = {230, 230, 230, 0};

int OkWidth() {
    return TextWidth(MainFont, "  Ok  ");
}

// Opens the popup and ends the script while it waits, so that Screen still
// shows it; the saved copy is freed on the way out.
template <typename Open> void ShowAndLeaveOpen(Open open) {
    ScopedScript play(KeyScript().Idle(3));
    EXPECT_THROW(open(), ScriptEnded);
}

TEST(ShowMessage, RefusesPopupsLargerThanTheScreen) {
    // Each size breaks one limit by a single pixel. The next test shows that 320 x 240 itself is
    // accepted.
    for (auto size : {std::pair<int, int>{321, 80}, {120, 241}}) {
        PaintPattern();
        std::vector<Uint8> before = ScreenBytes();
        // The script has no steps, so a popup that polled for buttons would end in ScriptEnded
        // instead of returning 0.
        ScopedScript play{KeyScript()};
        StdoutCapture out;
        EXPECT_EQ(ShowMessage(size.first, size.second, "Error", "text"), 0);
        EXPECT_EQ(AskConfirm(size.first, size.second, "text"), 0);
        EXPECT_EQ(out.Text(), "error: too large popup\nerror: too large popup\n");
        EXPECT_EQ(ScreenBytes(), before);
    }
}

TEST(ShowMessage, LaysOutTextAndButtonForTheCallersSizes) {
    for (auto size : {std::pair<int, int>{120, 80}, {150, 100}, {320, 240}}) {
        int w = size.first, h = size.second;
        int fx = (320 - w) / 2, fy = (240 - h) / 2;
        ClearScreen(Black);
        ShowAndLeaveOpen([&] { ShowMessage(w, h, "Error", "|"); });
        SCOPED_TRACE(testing::Message() << w << " x " << h);
        // Text box at (fx + 10, fy + LineHeight + 10).
        int textY = fy + LineHeight + 10;
        EXPECT_TRUE(AnyInk(fx + 10, textY, 6, LineHeight, Panel));
        EXPECT_TRUE(AllPixels(fx + 5, textY, 5, LineHeight, Panel));
        // "  Ok  " centred on the frame, white on red, at 230 - fy - LineHeight.
        int okX = fx + 5 + (w - OkWidth() - 10) / 2, okY = 230 - fy - LineHeight;
        // For 150 x 100, fy is 70 and the label ends at row 159, ten rows short of the frame's end
        // at 170. The pixels just left of it and above it must still be panel.
        EXPECT_EQ(PixelAt(okX, okY), OnScreen(Red));
        EXPECT_EQ(PixelAt(okX + OkWidth() - 1, okY + LineHeight - 1), OnScreen(Red));
        EXPECT_EQ(PixelAt(okX - 1, okY), OnScreen(Panel));
        EXPECT_EQ(PixelAt(okX, okY - 1), OnScreen(Panel));
        EXPECT_TRUE(AnyInk(okX, okY, OkWidth(), LineHeight, Red));
    }
}

TEST(ShowMessage, WaitsForAOrBAndRestoresTheScreen) {
    for (Button acknowledge : {A, B}) {
        PaintPattern();
        std::vector<Uint8> before = ScreenBytes();
        // X must not close the popup. The final Idle is the one poll left over below, so the popup
        // has to return on the acknowledging button without polling again.
        ScopedScript play(KeyScript().Idle(2).Press({X}).Hold({acknowledge}).Idle());
        EXPECT_EQ(ShowMessage(150, 100, "Error", "a message"), 1);
        EXPECT_EQ(PollsLeft(), 1);
        EXPECT_EQ(ScreenBytes(), before);
    }
}

// Cancel is selected on opening. The combined presses fix the order of evaluation: a direction
// counts before A in the same poll, B beats A, and Right beats Left from either button. Holding
// Right for 45 polls stays on Ok.
TEST(AskConfirm, ChoosesWithLeftAndRightAndTakesWithA) {
    struct Case {
        const char* what;
        KeyScript script;
        int result;
    } cases[] = {
        {"A at once", KeyScript().Press({A}), 0},
        {"Right, A", KeyScript().Press({Right}).Press({A}), 1},
        {"Right, Left, A", KeyScript().Press({Right}).Press({Left}).Press({A}), 0},
        {"B on Cancel", KeyScript().Press({B}), 0},
        {"B on Ok", KeyScript().Press({Right}).Press({B}), 0},
        {"Right and A together", KeyScript().Press({Right, A}), 1},
        {"A and B together", KeyScript().Press({Right}).Press({A, B}), 0},
        {"Left and Right together", KeyScript().Press({Left, Right}).Press({A}), 1},
        {"Left and Right on Ok", KeyScript().Press({Right}).Press({Left, Right}).Press({A}), 1},
        {"Right held", KeyScript().Hold({Right}, 45).Press({A}), 1},
        {"Select and Start do nothing", KeyScript().Hold({Select, Start}, 3).Press({A}), 0},
    };
    for (const Case& c : cases) {
        PaintPattern();
        std::vector<Uint8> before = ScreenBytes();
        ScopedScript play(c.script);
        EXPECT_EQ(AskConfirm(150, 100, "delete \"x\"  Ok?"), c.result) << c.what;
        EXPECT_EQ(PollsLeft(), 1) << c.what; // ends at the press, not after it
        EXPECT_EQ(ScreenBytes(), before) << c.what;
    }
}

TEST(AskConfirm, APressStillHeldFromTheCommandDoesNotAccept) {
    ScopedScript play(KeyScript().Hold({A}, 5).Idle().Press({B}));
    PollButtons(); // the browser's poll in which A fired
    EXPECT_EQ(AskConfirm(150, 100, "execute \"x\"  Ok?"), 0);
    // An A accepted on Cancel would return 0 as well, so the count is what decides. One poll of
    // the Hold goes to the call before the popup; the other four must be ignored, and the popup
    // ends at B.
    EXPECT_EQ(PollsLeft(), 1);
}

TEST(AskConfirm, ShowsTheSelectedButtonWhiteOnRed) {
    int w = 150, h = 100, fx = 85, fy = 70;
    int y = 230 - fy - LineHeight;
    int cancelX = fx + 15, okX = 305 - fx - OkWidth();
    ClearScreen(Black);
    ShowAndLeaveOpen([&] { AskConfirm(w, h, "question"); });
    EXPECT_EQ(PixelAt(cancelX, y), OnScreen(Red));
    EXPECT_EQ(PixelAt(okX, y), OnScreen(Grey));
    EXPECT_EQ(PixelAt(okX + OkWidth() - 1, y), OnScreen(Grey));
    EXPECT_EQ(PixelAt(okX + OkWidth(), y), OnScreen(Panel));

    ClearScreen(Black);
    {
        // ShowAndLeaveOpen only idles, so this script presses Right and then runs out, which
        // leaves the popup showing with Ok selected.
        ScopedScript play(KeyScript().Press({Right}));
        EXPECT_THROW(AskConfirm(w, h, "question"), ScriptEnded);
    }
    EXPECT_EQ(PixelAt(cancelX, y), OnScreen(Grey));
    EXPECT_EQ(PixelAt(okX, y), OnScreen(Red));
    EXPECT_TRUE(AnyInk(cancelX, y, 30, LineHeight, Grey));
}

} // namespace

namespace {

// All of the text is laid out in the text box of the path-sized popup.
bool FitsPathPopup(const std::string& text) {
    std::vector<std::string> lines;
    int last =
        WrapText(PathErrorWidth - 20, PathErrorHeight - 2 * LineHeight - 20, text.c_str(), lines);
    // WrapText drops newlines and stops at the box's height, so the joined lines equal the text
    // without its newlines only when nothing was cut off. A refused text gives -1 and counts as
    // not fitting.
    std::string laid, flat = text;
    for (int i = 0; i <= last; i++)
        laid += lines[i];
    flat.erase(std::remove(flat.begin(), flat.end(), '\n'), flat.end());
    return last >= 0 && laid == flat;
}

TEST(PathFailureText, ShortensOnlyWhatDoesNotFitAndKeepsBothEndsAndTheReason) {
    std::string longPath = "/mnt/card";
    while (longPath.size() < 2100)
        longPath += "/folder" + std::to_string(longPath.size());
    std::string wide; // two-byte characters: no cut may split one
    while (wide.size() < 600)
        wide += "/d\xC3\xA9j\xC3\xA0";
    struct Case {
        std::string path;
        int error;
        const char* reason;
    } cases[] = {
        {"/mnt/card/photos", EACCES, "Permission denied"},
        {longPath, ENAMETOOLONG, "File name too long"},
        {wide, EACCES, "Permission denied"},
    };
    for (const Case& c : cases) {
        std::string text = PathFailureText(c.path, c.error);
        SCOPED_TRACE(text);
        EXPECT_TRUE(FitsPathPopup(text));
        std::string suffix = std::string("\n") + c.reason;
        // Fatal, because the size subtraction below would wrap round for a text shorter than its
        // suffix.
        ASSERT_GT(text.size(), suffix.size());
        EXPECT_EQ(text.substr(text.size() - suffix.size()), suffix);
        std::string shown = text.substr(0, text.size() - suffix.size());
        if (FitsPathPopup(c.path + suffix)) {
            EXPECT_EQ(shown, c.path);
            continue;
        }
        // None of the paths contains a dot, so the first "..." found is the mark left by the
        // shortening.
        size_t dots = shown.find("...");
        ASSERT_NE(dots, std::string::npos);
        EXPECT_GT(dots, 5u);
        EXPECT_EQ(c.path.compare(0, dots, shown, 0, dots), 0);
        std::string tail = shown.substr(dots + 3);
        EXPECT_GT(tail.size(), 5u);
        EXPECT_EQ(c.path.substr(c.path.size() - tail.size()), tail);
        EXPECT_EQ(ValidUtf8(shown.c_str()), shown);
    }
}

} // namespace

namespace {

TEST(MessageHeight, GrowsByWholeLinesUntilTheTextFitsAndStopsAtTheScreen) {
    EXPECT_EQ(MessageHeight(300, 140, "one line"), 140);
    // 140 high holds (140 - 2 lines - 20) / LineHeight lines of text.
    int held = (140 - 2 * LineHeight - 20) / LineHeight;
    std::string text = "1";
    // WrapText also takes a line that only partly fits, so the box may hold held + 1 lines
    // although the division rounds down. Two lines more than held are needed to be sure of
    // overflowing it.
    for (int i = 2; i <= held + 2; i++)
        text += "\n" + std::to_string(i);
    int height = MessageHeight(300, 140, text);
    EXPECT_GT(height, 140);
    EXPECT_EQ((height - 140) % LineHeight, 0);
    // The text box of the height takes every line; one line less does not.
    auto laid = [&](int h) {
        std::vector<std::string> lines;
        return WrapText(280, h - 2 * LineHeight - 20, text.c_str(), lines) + 1;
    };
    EXPECT_EQ(laid(height), held + 2);
    EXPECT_LT(laid(height - LineHeight), held + 2);
    // Never higher than the screen, whatever the text.
    std::string endless(5000, 'x');
    EXPECT_LE(MessageHeight(300, 140, endless), ScreenHeight);
    // A line takes at most 79 bytes, so 5000 need at least 64 lines and cannot fit. Growth in
    // whole lines then stops less than one line below the limit.
    EXPECT_GT(MessageHeight(300, 140, endless), ScreenHeight - LineHeight);
}

} // namespace
