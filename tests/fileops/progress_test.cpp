#include "fileops/progress.h"

#include "fileops/copy.h"
#include "screen/display.h"
#include "support/pixels.h"

#include <gtest/gtest.h>

#include <sys/types.h>

#include <algorithm>
#include <map>

namespace {

constexpr off_t MiB = 1 << 20;
constexpr off_t GiB = off_t{1} << 30;

// Sizes past what 32 bits count, paid out block by block as the copy writes
// them: the step is a twentieth of the whole size, and a segment is drawn each
// time the bytes not yet paid out pass a step (strictly), 20 at most.
TEST(Progress, StepsAndSegmentsOfFilesLargerThan4GiB) {
    struct Case {
        off_t size;
        off_t step;
        std::map<off_t, int> segmentsAfter; // bytes written so far -> segments drawn
    } cases[] = {
        // Twenty whole steps: the last block leaves one step, which is not more than a step.
        {5 * GiB,
         268435456,
         {{MiB, 0},
          {256 * MiB, 0},
          {257 * MiB, 1},
          {4 * GiB, 15},
          {4 * GiB + MiB, 16},
          {5 * GiB, 19}}},
        {5 * GiB + 1,
         268435456,
         {{256 * MiB, 0}, {257 * MiB, 1}, {5 * GiB, 19}, {5 * GiB + 1, 20}}},
        // 4 GiB + 20 bytes: a size that wraps to 20 in 32 bits, where each byte would be a step.
        {4 * GiB + 20, 214748365, {{MiB, 0}, {205 * MiB, 1}, {4 * GiB, 19}, {4 * GiB + 20, 20}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size << " bytes");
        ClearScreen(Black);
        Progress progress = StartProgress("/mnt/sd/disc.iso", c.size);
        EXPECT_EQ(progress.step, c.step);
        off_t written = 0;
        while (written < c.size) {
            off_t block = std::min(c.size - written, static_cast<off_t>(BlockSize));
            AdvanceProgress(progress, static_cast<size_t>(block));
            written += block;
            auto expected = c.segmentsAfter.find(written);
            if (expected != c.segmentsAfter.end()) {
                EXPECT_EQ(progress.drawn, expected->second) << "after " << written << " bytes";
            }
        }
        // The bar shows what was counted: white up to the last segment drawn, grey after it.
        int drawn = progress.drawn;
        ASSERT_GT(drawn, 0);
        EXPECT_TRUE(AllPixels(BarX, BarY(), drawn * SegmentWidth, BarHeight, White));
        if (drawn < SegmentCount) {
            EXPECT_TRUE(AllPixels(BarX + drawn * SegmentWidth, BarY(),
                                  (SegmentCount - drawn) * SegmentWidth, BarHeight,
                                  {50, 50, 50, 0}));
        }
    }
}

} // namespace
