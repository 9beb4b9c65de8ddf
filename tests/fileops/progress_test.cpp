#include "fileops/progress.h"

#include "engine/copy.h"
#include "screen/display.h"
#include "support/flips.h"
#include "support/key_script.h"
#include "support/pixels.h"
#include "support/screen_copy.h"

#include <gtest/gtest.h>

#include <sys/types.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr off_t MiB = 1 << 20;
constexpr off_t GiB = off_t{1} << 30;

const SDL_Rect WholePopup = {60, 80, 200, 80};

bool Inside(const SDL_Rect& inner, const SDL_Rect& outer) {
    return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.w <= outer.x + outer.w &&
           inner.y + inner.h <= outer.y + outer.h;
}

// Tells the popup of a file copied in blocks, the clock moving on by the given
// milliseconds before the start and before each block.
void CopyThrough(
    CopyingPopup& popup, const std::string& path, off_t size, Uint32 ms,
    const std::function<void()>& afterEach = [] {}) {
    AdvanceClock(ms);
    PopupFileStarted(popup, path, size);
    afterEach();
    off_t written = 0;
    do {
        off_t block = std::min(size - written, static_cast<off_t>(BlockSize));
        AdvanceClock(ms);
        PopupBytesDone(popup, static_cast<size_t>(block));
        afterEach();
        written += block;
    } while (written < size);
}

// The screen after each update that a command of several files makes is the
// screen of one full draw of that file's name and segments over what lay
// below: a long name gone for a short one, a bar emptied for the next file,
// and nothing drawn outside the popup.
TEST(CopyingPopup, EachUpdateLeavesWhatAFullDrawShows) {
    struct File {
        const char* path;
        off_t size;
    } files[] = {
        {"/mnt/sd/a name long enough to wrap onto a second and third line of the box.txt", 4096},
        {"/mnt/sd/b", 2000},            // a short name, 19 segments
        {"/mnt/sd/other/b", 0},         // the same name, an empty bar
        {"/mnt/sd/c.iso", 3 * MiB + 1}, // 6, 13, 19, 20 segments after its blocks
        {"/mnt/sd/naïve ☃.txt", 21},
    };
    struct Seen {
        std::string name;
        int segments;
        std::vector<Uint8> screen;
    };
    std::vector<Seen> seen;
    ScopedScript clock{KeyScript()};
    PaintPattern();
    CopyingPopup popup;
    for (const File& f : files) {
        const char* name = strrchr(f.path, '/') + 1;
        CopyThrough(popup, f.path, f.size, PopupInterval, [&] {
            seen.push_back({name, popup.progress.earned, ScreenBytes()});
        });
    }
    ASSERT_EQ(seen.size(), 2 + 2 + 2 + 5 + 2u);
    for (const Seen& s : seen) {
        SCOPED_TRACE(testing::Message() << s.name << " with " << s.segments << " segments");
        PaintPattern();
        DrawCopyingPopup(s.name.c_str(), s.segments);
        EXPECT_TRUE(ScreenBytes() == s.screen);
    }
}

// Files copied a millisecond apart: the first is shown at once, whole; then
// the screen is brought up to date once every interval, 15 or 16 times in
// each second, with the name box alone, so that what it shows is never more
// than an interval old.
TEST(CopyingPopup, UpdatesAbout15TimesASecondUnderAScriptedClock) {
    struct Update {
        Uint32 at;
        SDL_Rect box;
    };
    std::vector<Update> updates;
    ScopedScript clock{KeyScript()};
    ClearScreen(Black);
    {
        UpdateWatch watch([&](const SDL_Rect& box) { updates.push_back({ScriptedClock(), box}); });
        CopyingPopup popup;
        for (int i = 0; i < 3000; i++)
            CopyThrough(popup, "/mnt/sd/f" + std::to_string(i), 1024, i == 0 ? 0 : 1);
        ShowPopup(popup);
    }
    Uint32 end = ScriptedClock();
    EXPECT_EQ(end, 2 * 3000 - 2u);
    ASSERT_FALSE(updates.empty());
    EXPECT_EQ(updates[0].at, 0u);
    EXPECT_EQ(updates[0].box.x, WholePopup.x);
    EXPECT_EQ(updates[0].box.y, WholePopup.y);
    EXPECT_EQ(updates[0].box.w, WholePopup.w);
    EXPECT_EQ(updates[0].box.h, WholePopup.h);
    for (size_t i = 1; i < updates.size(); i++) {
        SCOPED_TRACE(testing::Message() << "update " << i << " at " << updates[i].at << " ms");
        EXPECT_TRUE(Inside(updates[i].box, NameBox()));
        if (i + 1 < updates.size()) {
            EXPECT_GE(updates[i].at - updates[i - 1].at, PopupInterval);
            EXPECT_LE(updates[i].at - updates[i - 1].at, PopupInterval + 1);
        }
    }
    for (Uint32 second = 0; second + 1000 <= end; second += 1000) {
        auto in = std::count_if(updates.begin(), updates.end(), [&](const Update& u) {
            return u.at >= second && u.at < second + 1000;
        });
        EXPECT_GE(in, 15) << "in the second from " << second << " ms";
        EXPECT_LE(in, 16) << "in the second from " << second << " ms";
    }
}

// One big file whose blocks come slower than the interval shows each segment
// as it is earned, each update just the new segments.
TEST(CopyingPopup, ShowsTheSegmentsOfASlowBigFileAsTheyAreEarned) {
    std::vector<SDL_Rect> updates;
    ScopedScript clock{KeyScript()};
    ClearScreen(Black);
    UpdateWatch watch([&](const SDL_Rect& box) { updates.push_back(box); });
    CopyingPopup popup;
    int block = 0;
    // A step of one byte less than a block: each block earns one segment.
    CopyThrough(popup, "/mnt/sd/movie.mp4", 20 * MiB - 1, PopupInterval, [&] {
        EXPECT_EQ(popup.shownSegments, block);
        block++;
    });
    ASSERT_EQ(updates.size(), 21u);
    for (int k = 1; k <= 20; k++) {
        SCOPED_TRACE(testing::Message() << "segment " << k);
        EXPECT_EQ(updates[k].x, BarX + (k - 1) * SegmentWidth);
        EXPECT_EQ(updates[k].y, BarY());
        EXPECT_EQ(updates[k].w, SegmentWidth);
        EXPECT_EQ(updates[k].h, BarHeight);
    }
}

// A file of more than one block shows its name as it starts, however soon
// after the last update: its first segment is a whole block away.
TEST(CopyingPopup, ShowsALargeFileAsItStarts) {
    ScopedScript clock{KeyScript()};
    ClearScreen(Black);
    CopyingPopup popup;
    CopyThrough(popup, "/mnt/sd/first", 10, 0);
    AdvanceClock(1);
    PopupFileStarted(popup, "/mnt/sd/small", static_cast<off_t>(BlockSize));
    EXPECT_EQ(popup.shownName, "first");
    AdvanceClock(1);
    PopupFileStarted(popup, "/mnt/sd/large", static_cast<off_t>(BlockSize) + 1);
    EXPECT_EQ(popup.shownName, "large");
    EXPECT_EQ(popup.shownSegments, 0);
}

// Sizes past what 32 bits count, paid out block by block as the copy writes
// them: the step is a twentieth of the whole size, and a segment is earned each
// time the bytes not yet paid out pass a step (strictly), 20 at most.
TEST(Progress, StepsAndSegmentsOfFilesLargerThan4GiB) {
    struct Case {
        off_t size;
        off_t step;
        std::map<off_t, int> segmentsAfter; // bytes written so far -> segments earned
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
        Progress progress = StartProgress(c.size);
        EXPECT_EQ(progress.step, c.step);
        off_t written = 0;
        while (written < c.size) {
            off_t block = std::min(c.size - written, static_cast<off_t>(BlockSize));
            AdvanceProgress(progress, static_cast<size_t>(block));
            written += block;
            auto expected = c.segmentsAfter.find(written);
            if (expected != c.segmentsAfter.end()) {
                EXPECT_EQ(progress.earned, expected->second) << "after " << written << " bytes";
            }
        }
    }
}

} // namespace
