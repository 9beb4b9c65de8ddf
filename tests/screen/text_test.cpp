/*
 * Checks how text is broken into lines and shortened to a width in pixels. WrapText is held
 * against WrapTextByCharacter, a reference that has to give the same lines, result and printed
 * output. For FitName and FitTitle, Split takes the shown text apart at its ellipsis, and the
 * pieces are checked in three ways: they come unchanged from the original, they split no
 * character, and they fill the width so far that one character more would not fit.
 */
#include "screen/text.h"

#include "screen/utf8.h"

#include "support/capture.h"
#include "support/scratch_dir.h"
#include "support/wrap_by_character.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// The fuzzer's seed texts, up to their first zero byte as the program's strings end.
std::vector<std::pair<std::string, std::string>> FuzzSeeds() {
    std::string dir = std::string(TRAVOK_SOURCE_DIR) + "/tests/fuzz/wrap_text";
    std::vector<std::pair<std::string, std::string>> seeds;
    // Leaves out "." and ".." if they are listed, and hidden files with them.
    for (const std::string& name : NamesIn(dir))
        if (name[0] != '.')
            seeds.emplace_back(name, ReadFile(dir + "/" + name).c_str());
    return seeds;
}

TEST(WrapText, BreaksEveryFuzzSeedWhereMeasuringEachCharacterDid) {
    auto seeds = FuzzSeeds();
    // Without this a missing or empty seed directory would leave only the three texts added below,
    // and the test would still pass.
    ASSERT_GE(seeds.size(), 10u);
    // The seeds, and texts that only reach the slot's size or the box's width
    // after many characters.
    seeds.emplace_back("long word", std::string(200, 'm'));
    seeds.emplace_back("dots", std::string(150, '.') + "\n" + std::string(90, 'i'));
    // The last of the 40 lead bytes joins the two bytes after it to make one whole euro sign; the
    // 39 before it are stray bytes.
    seeds.emplace_back("wide", std::string(40, '\xE2') + "\x82\xAC");
    // The widths go down to 1, 0 and -5, where not even one character fits, so both functions must
    // also agree on what they do then.
    struct Box {
        int width, height;
    } boxes[] = {{180, 130 - LineHeight - 20},
                 {300, 65535},
                 {130, 100 - 2 * LineHeight - 20},
                 {40, 200},
                 {8, 100},
                 {1, 65535},
                 {0, 50},
                 {-5, 50},
                 {155, 13},
                 {2000, 40}};
    for (const auto& [name, text] : seeds) {
        for (const Box& box : boxes) {
            std::vector<std::string> want, got;
            StdoutCapture wantOut;
            int wantLast = WrapTextByCharacter(box.width, box.height, text.c_str(), want);
            // Read before the second capture starts, so the output of the two functions stays
            // apart.
            std::string wantPrinted = wantOut.Text();
            StdoutCapture gotOut;
            int gotLast = WrapText(box.width, box.height, text.c_str(), got);
            SCOPED_TRACE(testing::Message() << name << " in " << box.width << " x " << box.height);
            EXPECT_EQ(gotLast, wantLast);
            EXPECT_EQ(gotOut.Text(), wantPrinted);
            // The result is the index of the last line, so 2 means three lines. Whatever the
            // vectors hold beyond it is cut off before comparing, and a negative result leaves no
            // lines to compare.
            if (wantLast >= 0) {
                want.resize(wantLast + 1);
                got.resize(gotLast + 1);
                EXPECT_EQ(got, want);
            }
        }
    }
}

// What FitName or FitTitle gave: the start that was kept, "…", and the end.
struct Cut {
    std::string start, end;
};
// A text without an ellipsis comes back whole as the start, with an empty end.
Cut Split(const std::string& shown) {
    size_t at = shown.find(Ellipsis);
    if (at == std::string::npos)
        return {shown, ""};
    // Skips the ellipsis by its length in bytes, not by one character: in UTF-8 "…" takes three.
    return {shown.substr(0, at), shown.substr(at + std::string(Ellipsis).size())};
}

int Width(const std::string& text) {
    return TextWidth(MainFont, text.c_str());
}

// The characters of a text as ValidUtf8 would count them, none split.
bool WholeCharacters(const std::string& whole, const std::string& part, size_t from) {
    // Both edges of the part have to be character starts. When the part ends where the whole text
    // ends, the second edge is the text's length, so CharacterStarts has to list that too.
    for (size_t at : {from, from + part.size()}) {
        std::vector<size_t> starts = CharacterStarts(whole);
        if (std::find(starts.begin(), starts.end(), at) == starts.end())
            return false;
    }
    return true;
}

TEST(FitName, KeepsTheStartAndTheEndAroundAnEllipsis) {
    const std::string longStart = "Street Fighter 1 (USA, Europe) and so much more";
    // The end is the extension with the four characters before it, as in "more.abcdefg". An
    // extension counts up to 8 characters with its dot; with 9 the name is treated as having none
    // and keeps its last six, "cdefgh". A directory's closing slash comes on top of either:
    // "deed.d/" and "folder/". A byte that belongs to no character counts as one, so "na" and two
    // such bytes make four.
    struct Case {
        const char* what;
        std::string name;
        std::string end; // empty: the name fits as it is
    } cases[] = {
        {"a name that fits", "holiday_1037_a.jpg", ""},
        {"ASCII with an extension", "Street Fighter 1 (USA, Europe) (Rev 1).c", "v 1).c"},
        {"an extension of 8 characters", longStart + ".abcdefg", "more.abcdefg"},
        {"an extension of 9 characters", longStart + ".abcdefgh", "cdefgh"},
        {"a long extension", longStart + ".longextension", "ension"},
        {"no extension", longStart + " without any dot at all", "at all"},
        {"UTF-8", "Ωμέγα Ωμέγα Ωμέγα Ωμέγα Ωμέγα Ωμέγα Ωμέγα Ωμέγα.ψάρι", "μέγα.ψάρι"},
        {"bytes of no character", longStart + " na\xFF\xFE.txt", "na\xFF\xFE.txt"},
        {"a directory", "A Directory With A Very Long Name Indeed.d/", "deed.d/"},
        {"a directory without extension", longStart + " in a folder/", "folder/"},
        {"UTF-8 in the start", "ééééééééééééééééééééééééééééééééééééé.txt", "éééé.txt"},
    };
    const int width = 151;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string shown = FitName(MainFont, c.name, width);
        if (c.end.empty()) {
            EXPECT_EQ(shown, c.name);
            continue;
        }
        // A name that fits would come back uncut, and the checks below would say nothing about
        // shortening.
        ASSERT_GT(Width(c.name), width) << "the case's name fits";
        Cut cut = Split(shown);
        EXPECT_EQ(cut.end, c.end);
        EXPECT_EQ(c.name.compare(0, cut.start.size(), cut.start), 0) << shown;
        EXPECT_TRUE(WholeCharacters(c.name, cut.start, 0)) << shown;
        EXPECT_LE(Width(shown), width);
        // The start takes the rest of the width: one character more would not fit.
        std::vector<size_t> starts = CharacterStarts(c.name);
        // The first character start beyond the kept bytes is where the next character ends. If
        // "ééé" was kept, 6 bytes, the starts are 0, 2, 4, 6, 8 and this gives 8.
        size_t next = *std::upper_bound(starts.begin(), starts.end(), cut.start.size());
        EXPECT_GT(Width(c.name.substr(0, next) + Ellipsis + cut.end), width) << shown;
    }
}

// The extension has 8 characters with its dot, so the end to keep would be "WWWW.WWWWWWW", too
// wide for either width. The start is then given up altogether and the end itself is shortened.
TEST(FitName, AnEndWiderThanTheRowKeepsWhatFitsOfIt) {
    std::string name = "WWWWWWWWWWWWWWWWWWWWWWWW.WWWWWWW";
    for (int width : {60, 20}) {
        SCOPED_TRACE(width);
        std::string shown = FitName(MainFont, name, width);
        Cut cut = Split(shown);
        EXPECT_EQ(cut.start, "");
        EXPECT_LE(Width(shown), width);
        // Whatever is left must still be the name's own last bytes; how many is not fixed here.
        EXPECT_EQ(name.compare(name.size() - cut.end.size(), cut.end.size(), cut.end), 0);
    }
}

TEST(FitTitle, ShowsTheEndOfAPathAndKeepsItsTailWhole) {
    const std::string path = "/media/card/roms/Some Very Long Folder Name/Ωμέγα Ψάρια";
    struct Case {
        std::string text, tail;
        int width;
    } cases[] = {
        {"/media/card", "", 155}, {"/media/card", " [3]", 155}, {path, "", 155},
        {path, " [12]", 155},     {path, " [12]", 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text + c.tail + " in " + std::to_string(c.width));
        std::string shown = FitTitle(MainFont, c.text, c.tail, c.width);
        if (Width(c.text + c.tail) <= c.width) {
            EXPECT_EQ(shown, c.text + c.tail);
            continue;
        }
        Cut cut = Split(shown);
        EXPECT_EQ(cut.start, "");
        // Stops the test here if the tail was cut, since the subtraction on the next line would
        // wrap around below zero.
        ASSERT_GE(cut.end.size(), c.tail.size());
        std::string kept = cut.end.substr(0, cut.end.size() - c.tail.size());
        EXPECT_EQ(cut.end.substr(kept.size()), c.tail);
        EXPECT_EQ(c.text.compare(c.text.size() - kept.size(), kept.size(), kept), 0);
        EXPECT_TRUE(WholeCharacters(c.text, kept, c.text.size() - kept.size()));
        EXPECT_LE(Width(shown), c.width);
        std::vector<size_t> starts = CharacterStarts(c.text);
        // Finds the start of the kept part and steps back one entry, to the character just before
        // it. That needs at least one character to have been dropped, which holds once the text
        // was cut.
        size_t before =
            *(std::lower_bound(starts.begin(), starts.end(), c.text.size() - kept.size()) - 1);
        // Mirrors the check in FitName's test, but here the text grows to the left, and the tail
        // takes its share of the width.
        EXPECT_GT(Width(Ellipsis + c.text.substr(before) + c.tail), c.width);
    }
    // The folder's name stays whole where the pane has room for it.
    EXPECT_NE(Split(FitTitle(MainFont, path, "", 155)).end.find("/Ωμέγα Ψάρια"), std::string::npos);
}

} // namespace
