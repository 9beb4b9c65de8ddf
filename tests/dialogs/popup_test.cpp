/*
 * Checks the drawing routines beneath the dialogs down to single pixels and single lines of text.
 * Frames, labels and text are drawn over a known screen and read back, with positions derived from
 * LineHeight and TextWidth instead of fixed font sizes. WrapText is tested without drawing: it
 * fills a vector and returns the index of the last line, or -1 for a refused text. The DrawText
 * tests then look for the effect of the same rules on the screen.
 */
#include "dialogs/popup.h"

#include "support/capture.h"
#include "support/pixels.h"
#include "support/screen_copy.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const SDL_Color Border = {100, 100, 255, 0};
const SDL_Color Panel = {230, 230, 230, 0};

TEST(DrawPopupFrame, PlacesTheFrameAndCentresTheTitle) {
    struct Case {
        // An x or y of -1 centres the frame on that axis alone. A width of 215 gives (320 - 215) /
        // 2 = 52, rounded down, while {7, -1, 100, 50} keeps its 7 and gets a top of (240 - 50) /
        // 2 = 95.
        int x, y, width, height;
        int left, top;
    } cases[] = {
        {-1, -1, 120, 80, 100, 80}, {-1, -1, 150, 100, 85, 70}, {-1, -1, 200, 130, 60, 55},
        {-1, -1, 230, 120, 45, 60}, {-1, -1, 215, 100, 52, 70}, {-1, -1, 320, 240, 0, 0},
        {5, 5, 210, 70, 5, 5},      {-1, 5, 100, 50, 110, 5},   {7, -1, 100, 50, 7, 95},
    };
    const char* title = "Title";
    int titleWidth = TextWidth(MainFont, title);
    for (const Case& c : cases) {
        ClearScreen(Black);
        DrawPopupFrame(c.x, c.y, c.width, c.height, title);
        SCOPED_TRACE(testing::Message()
                     << c.width << " x " << c.height << " at " << c.x << ", " << c.y);
        int right = c.left + c.width - 1, bottom = c.top + c.height - 1;
        EXPECT_TRUE(AllPixels(c.left, c.top, c.width, 5, Border));
        EXPECT_TRUE(AllPixels(c.left, bottom - 4, c.width, 5, Border));
        EXPECT_TRUE(AllPixels(c.left, c.top, 5, c.height, Border));
        EXPECT_TRUE(AllPixels(right - 4, c.top, 5, c.height, Border));
        // Starts just below the title, which begins 8 rows down and is LineHeight high, so its
        // label cannot disturb the check.
        EXPECT_TRUE(AllPixels(c.left + 5, c.top + LineHeight + 8, c.width - 10,
                              c.height - 10 - LineHeight - 8, Panel));
        int titleX = c.left + 5 + (c.width - 10 - titleWidth) / 2;
        EXPECT_EQ(PixelAt(titleX, c.top + 8), OnScreen(Grey));
        EXPECT_EQ(PixelAt(titleX - 1, c.top + 8), OnScreen(Panel));
        EXPECT_EQ(PixelAt(titleX, c.top + 7), OnScreen(Panel));
        // A frame that touches the screen's edge, such as 320 x 240, has no outside pixel to read
        // there.
        if (c.left > 0) {
            EXPECT_EQ(PixelAt(c.left - 1, c.top), OnScreen(Black));
        }
        if (bottom < ScreenHeight - 1) {
            EXPECT_EQ(PixelAt(c.left, bottom + 1), OnScreen(Black));
        }
    }
}

TEST(SaveScreen, RestoreGivesBackExactlyTheSamePixels) {
    PaintPattern();
    std::vector<Uint8> before = ScreenBytes();
    Surface saved = SaveScreen();
    ASSERT_TRUE(saved);
    DrawPopupFrame(-1, -1, 320, 240, "over everything");
    DrawText(Box(10, 30, 300, 100), "text");
    // Without this the final comparison would also pass if the drawing had changed nothing.
    ASSERT_NE(ScreenBytes(), before);
    RestoreScreen(std::move(saved));
    EXPECT_EQ(ScreenBytes(), before);
}

struct WrapCase {
    std::string text;
    int width, height;
    std::vector<std::string> lines;
};

void ExpectWraps(const std::vector<WrapCase>& cases) {
    for (const WrapCase& c : cases) {
        std::vector<std::string> lines;
        int last = WrapText(c.width, c.height, c.text.c_str(), lines);
        ASSERT_GE(last, 0) << c.text;
        // The vector may be longer than the result, since the return value and not its size tells
        // where the text ends. Entries past last are cut off before comparing.
        lines.resize(last + 1);
        EXPECT_EQ(lines, c.lines) << '"' << c.text << "\" in " << c.width << " x " << c.height;
    }
}

TEST(WrapText, BreaksWhereTheLineWouldGetWiderThanTheBox) {
    int four = TextWidth(MainFont, "xxxx");
    int big = 1000;
    int h = LineHeight;
    // Breaks fall between characters, not words: in a box as wide as "xx", the text "xx xx"
    // carries its space to the start of the second line. A line exactly as wide as the box still
    // fits, and a newline at the end opens one more, empty line.
    ExpectWraps({
        {"xxxxxxxxxx", four, big, {"xxxx", "xxxx", "xx"}},
        {"xxxxxxxxxx", four - 1, big, {"xxx", "xxx", "xxx", "x"}},
        {"xxxx", four, big, {"xxxx"}},
        {"ab\ncd", big, big, {"ab", "cd"}},
        {"ab\n\ncd", big, big, {"ab", "", "cd"}},
        {"ab\n", big, big, {"ab", ""}},
        {"", big, big, {""}},
        {"xx xx", TextWidth(MainFont, "xx"), big, {"xx", " x", "x"}},
        // The height rule: a box 4 lines high holds 4, one pixel more holds 5.
        {"1\n2\n3\n4\n5\n6", big, 4 * h, {"1", "2", "3", "4"}},
        {"1\n2\n3\n4\n5\n6", big, 4 * h + 1, {"1", "2", "3", "4", "5"}},
        {"xxxxxxxxxxxxxxxxxxxx", four, 2 * h, {"xxxx", "xxxx"}},
        // A character wider than the box leaves the lines empty until the height stops it.
        {"W", 1, 3 * h, {"", "", ""}},
    });
}

TEST(WrapText, NeverSplitsACharacterNorOverrunsItsSlot) {
    std::string e = "\xC3\xA9", euro = "\xE2\x82\xAC", smile = "\xF0\x9F\x98\x80";
    int two = TextWidth(MainFont, (e + e).c_str());
    ExpectWraps({
        {e + e + e, two, 1000, {e + e, e}},
        {euro + euro + euro, TextWidth(MainFont, (euro + euro).c_str()), 1000, {euro + euro, euro}},
        // A sequence cut short by the end of the text is taken as far as it goes.
        {"ab\xE2\x82", 1000, 1000, {"ab\xE2\x82"}},
    });

    // Narrow characters fill the 79-byte slot before the width is reached.
    std::vector<std::string> lines;
    int last = WrapText(10000, 1000, std::string(200, '.').c_str(), lines);
    ASSERT_EQ(last, 2);
    EXPECT_EQ(lines[0], std::string(79, '.'));
    EXPECT_EQ(lines[1], std::string(79, '.'));
    EXPECT_EQ(lines[2], std::string(42, '.'));

    // Thirty characters make 120 bytes. A twentieth in the first line would end at byte 80, past
    // the 79 that fit, so the line must stop at 76.
    std::string smiles;
    for (int i = 0; i < 30; i++)
        smiles += smile;
    last = WrapText(100000, 1000, smiles.c_str(), lines);
    ASSERT_GE(last, 1);
    EXPECT_EQ(lines[0].size(), 76u); // 19 whole characters of 4 bytes
}

TEST(WrapText, NeverFillsMoreThanSixtyLines) {
    // 500 newlines would make 501 lines, and the height leaves room for more than the slots, so
    // the slot limit has to end the loop.
    std::string text(500, '\n');
    std::vector<std::string> lines;
    EXPECT_EQ(WrapText(100, 65535, text.c_str(), lines), TextLineSlots - 1);
    // The character never fits the width, so no text is used up and again just the slot limit
    // stops it.
    EXPECT_EQ(WrapText(1, 65535, "W", lines), TextLineSlots - 1);
}

TEST(WrapText, RefusesATextThatBeginsInsideOrBeyondACharacter) {
    struct Case {
        // A hex escape takes in all hex digits that follow, so "\x80" and "abc" must stay separate
        // literals; joined, they would form one number.
        const char* text;
        const char* message;
    } cases[] = {
        {"\x80"
         "abc",
         "error: splitted letter\n"},
        {"ok\xBF", "error: splitted letter\n"},
        {"\xF8", "error: unknown letter\n"},
        {"abc\xFF", "error: unknown letter\n"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> lines;
        StdoutCapture out;
        EXPECT_EQ(WrapText(100, 100, c.text, lines), -1);
        EXPECT_EQ(out.Text(), c.message);
    }
}

TEST(DrawText, DrawsNothingOfARefusedText) {
    ClearScreen(White);
    StdoutCapture out;
    DrawText(Box(10, 10, 200, 100), "\x80 refused");
    // The bad byte comes last, yet the valid "abc" before it must not appear either.
    DrawText(Box(10, 10, 200, 100), "abc\xFF");
    EXPECT_TRUE(AllPixels(0, 0, ScreenWidth, ScreenHeight, White));
    EXPECT_EQ(out.Text(), "error: splitted letter\nerror: unknown letter\n");
}

TEST(DrawText, DrawsLinesLeftAlignedOneLineHeightApart) {
    ClearScreen(White);
    DrawText(Box(40, 50, 200, 100), "|\n|");
    // The bar of each line begins a little right of the box's left edge.
    EXPECT_TRUE(AnyInk(40, 50, 6, LineHeight, White));
    EXPECT_TRUE(AnyInk(40, 50 + LineHeight, 6, LineHeight, White));
    EXPECT_TRUE(AllPixels(0, 0, 40, ScreenHeight, White));
    EXPECT_TRUE(AllPixels(0, 50 + 2 * LineHeight, ScreenWidth, 10, White));
}

TEST(DrawText, TextThatIsNotUtf8IsDrawnSafely) {
    // Decided by the first byte, drawn through the UTF-8 cleaning.
    ClearScreen(White);
    // E9 announces a three-byte character, so it takes "xy" with it and leaves the newline alone,
    // which is why the second line still starts one LineHeight lower. E3 announces three bytes
    // too, but the text ends first.
    DrawText(Box(10, 10, 200, 100), "caf\xE9xy\nabc\xE3");
    EXPECT_TRUE(AnyInk(10, 10, 200, LineHeight, White));
    EXPECT_TRUE(AnyInk(10, 10 + LineHeight, 200, LineHeight, White));
}

TEST(DrawLabel, FillsExactlyTheTextsRectangle) {
    ClearScreen(Black);
    DrawLabel(30, 40, White, Red, "  Ok  ");
    int w = TextWidth(MainFont, "  Ok  ");
    // The spaces at both ends keep glyphs off the corners, so these pixels show the plain fill,
    // and the next pixel to the right or below is untouched.
    EXPECT_EQ(PixelAt(30, 40), OnScreen(Red));
    EXPECT_EQ(PixelAt(30 + w - 1, 40 + LineHeight - 1), OnScreen(Red));
    EXPECT_EQ(PixelAt(30 + w, 40), OnScreen(Black));
    EXPECT_EQ(PixelAt(30, 40 + LineHeight), OnScreen(Black));
    EXPECT_TRUE(AnyInk(30, 40, w, LineHeight, Red));
}

} // namespace
