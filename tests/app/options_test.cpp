/*
 * Runs ApplyOptions on made-up command lines and checks the font settings and text it leaves, then
 * checks the row count and help font against the loaded fonts. The option tests go through Apply,
 * which sets the FontSize and FontPath globals to known values, captures both output streams and
 * puts the globals back. The last two tests read the live globals instead, so the fonts must be
 * open before they run.
 */
#include "app/options.h"

#include "screen/display.h"
#include "support/capture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Outcome {
    bool accepted;
    int fontSize;
    std::string fontPath;
    std::string output;
    std::string errors;
};

// Applies the arguments (after the program name) from the default settings.
Outcome Apply(std::vector<std::string> args) {
    args.insert(args.begin(), "travok");
    std::vector<char*> argv;
    // The pointers lead into the strings of args, so args must not grow or change after this loop.
    for (std::string& a : args)
        argv.push_back(&a[0]);
    argv.push_back(nullptr);

    // InitGraphics below opens a font from these globals, so a value left behind would change its
    // result.
    int savedSize = FontSize;
    std::string savedPath = FontPath;
    FontSize = 10;
    FontPath = DefaultFontPath;
    Outcome run;
    {
        StdoutCapture out;
        testing::internal::CaptureStderr();
        run.accepted = ApplyOptions(static_cast<int>(args.size()), argv.data());
        run.errors = testing::internal::GetCapturedStderr();
        run.output = out.Text();
    }
    run.fontSize = FontSize;
    run.fontPath = FontPath;
    FontSize = savedSize;
    FontPath = savedPath;
    return run;
}

TEST(ApplyOptions, FontSizeTakesEightToFourteenAndIgnoresTheRest) {
    // Size 10 in a row means the value was refused and Apply's starting size stayed. A refused
    // value keeps the last accepted one: 9 then 99 gives 9.
    struct Case {
        std::vector<std::string> args;
        int size;
        std::string output;
    } cases[] = {
        {{"-s", "8"}, 8, "font size: 8\n"},
        {{"-s", "14"}, 14, "font size: 14\n"},
        {{"-s", "7"}, 10, ""},
        {{"-s", "15"}, 10, ""},
        {{"-s", "0"}, 10, ""},
        {{"-s", "x"}, 10, ""},
        {{"-s", "12abc"}, 12, "font size: 12\n"},
        {{"-s", "9", "-s", "11"}, 11, "font size: 9\nfont size: 11\n"},
        {{"-s", "9", "-s", "99"}, 9, "font size: 9\n"},
        {{"-s9", "leftover"}, 9, "font size: 9\n"},
    };
    for (const Case& c : cases) {
        Outcome run = Apply(c.args);
        EXPECT_TRUE(run.accepted) << c.args[1];
        EXPECT_EQ(run.fontSize, c.size) << c.args[1];
        EXPECT_EQ(run.output, c.output) << c.args[1];
    }
}

TEST(ApplyOptions, FontFileKeepsTheLastValueCutTo199Characters) {
    Outcome two = Apply({"-f", "/a.ttf", "-f", "/b.ttf"});
    EXPECT_EQ(two.fontPath, "/b.ttf");
    EXPECT_EQ(two.output, "font file: /a.ttf\nfont file: /b.ttf\n");

    // 251 characters: the setting keeps the first 199, while the printed line has them all.
    std::string longPath = "/" + std::string(250, 'f');
    Outcome cut = Apply({"-f", longPath});
    EXPECT_EQ(cut.fontPath, longPath.substr(0, 199));
    EXPECT_EQ(cut.output, "font file: " + longPath + "\n");
}

TEST(ApplyOptions, UnknownOptionOrMissingValuePrintsUsage) {
    const std::string usage = "Usage: travok [option]\n"
                              " -s #         : font size\n"
                              " -f fontfile  : font file\n";
    for (auto args : std::vector<std::vector<std::string>>{
             {"-s", "9", "-x"}, {"-f"}, {"-s"}, {"-q", "-s", "9"}}) {
        Outcome run = Apply(args);
        EXPECT_FALSE(run.accepted) << args[0];
        EXPECT_NE(run.errors.find(usage), std::string::npos) << run.errors;
    }
}

TEST(VisibleRows, FollowsTheLineHeight) {
    // Not a plain division of one fixed height: 21 rows of 9 take 189 pixels, yet height 17 gets
    // 10 rows, though 11 would take only 187.
    const int rows[][2] = {{9, 21}, {10, 18}, {11, 17}, {12, 15}, {13, 14}, {16, 11}, {17, 10}};
    for (const auto& r : rows)
        EXPECT_EQ(VisibleRowsFor(r[0]), r[1]) << "line height " << r[0];
    EXPECT_EQ(VisibleRows, VisibleRowsFor(LineHeight));
    EXPECT_EQ(LineHeight, TTF_FontHeight(MainFont));
}

TEST(InitGraphics, HelpFontIsTwoPointsSmaller) {
    TTF_Font* eight = TTF_OpenFont(FontPath.c_str(), FontSize - 2);
    ASSERT_NE(eight, nullptr);
    EXPECT_EQ(TTF_FontHeight(SmallFont), TTF_FontHeight(eight));
    EXPECT_LT(TTF_FontHeight(SmallFont), LineHeight);
    TTF_CloseFont(eight);
}

} // namespace
