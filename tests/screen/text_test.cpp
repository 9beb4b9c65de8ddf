#include "screen/text.h"

#include "support/capture.h"
#include "support/scratch_dir.h"
#include "support/wrap_by_character.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The fuzzer's seed texts, up to their first zero byte as the program's strings end.
std::vector<std::pair<std::string, std::string>> FuzzSeeds() {
    std::string dir = std::string(TRAVOK_SOURCE_DIR) + "/tests/fuzz/wrap_text";
    std::vector<std::pair<std::string, std::string>> seeds;
    for (const std::string& name : NamesIn(dir))
        if (name[0] != '.')
            seeds.emplace_back(name, ReadFile(dir + "/" + name).c_str());
    return seeds;
}

TEST(WrapText, BreaksEveryFuzzSeedWhereMeasuringEachCharacterDid) {
    auto seeds = FuzzSeeds();
    ASSERT_GE(seeds.size(), 10u);
    // The seeds, and texts that only reach the slot's size or the box's width
    // after many characters.
    seeds.emplace_back("long word", std::string(200, 'm'));
    seeds.emplace_back("dots", std::string(150, '.') + "\n" + std::string(90, 'i'));
    seeds.emplace_back("wide", std::string(40, '\xE2') + "\x82\xAC");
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
            std::string wantPrinted = wantOut.Text();
            StdoutCapture gotOut;
            int gotLast = WrapText(box.width, box.height, text.c_str(), got);
            SCOPED_TRACE(testing::Message() << name << " in " << box.width << " x " << box.height);
            EXPECT_EQ(gotLast, wantLast);
            EXPECT_EQ(gotOut.Text(), wantPrinted);
            if (wantLast >= 0) {
                want.resize(wantLast + 1);
                got.resize(gotLast + 1);
                EXPECT_EQ(got, want);
            }
        }
    }
}

} // namespace
