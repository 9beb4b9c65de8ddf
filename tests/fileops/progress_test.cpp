#include "fileops/progress.h"

#include "dialogs/help.h"
#include "engine/copy.h"
#include "screen/display.h"
#include "screen/format.h"
#include "support/flips.h"
#include "support/font_size.h"
#include "support/key_script.h"
#include "support/pixels.h"
#include "support/screen_copy.h"

#include <gtest/gtest.h>

#include <sys/types.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr off_t MiB = 1 << 20;
constexpr unsigned long long GiB = 1ull << 30;

bool Inside(const SDL_Rect& inner, const SDL_Rect& outer) {
    return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.w <= outer.x + outer.w &&
           inner.y + inner.h <= outer.y + outer.h;
}

bool Same(const SDL_Rect& a, const SDL_Rect& b) {
    return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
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

// The screen of one full draw of the popup over the pattern, with "B: stop"
// in the help bar's row.
std::vector<Uint8> FullDraw(const std::string& name, int segments,
                            const std::vector<std::string>& counts) {
    PaintPattern();
    DrawCopyingPopup(name.c_str(), segments, counts);
    DrawHelpText(StopHelp);
    return ScreenBytes();
}

// The popup fits the screen and its lines fit the popup, at the smallest and
// the largest font size.
TEST(CopyingPopup, ItsLinesFitInsideItAtEveryFontSize) {
    for (int size : {SmallestFontSize, 10, LargestFontSize}) {
        SCOPED_TRACE(testing::Message() << size << " points");
        ScopedFontSize font(size);
        SDL_Rect area = PopupArea();
        EXPECT_EQ(area.w, 240);
        EXPECT_LE(area.h, 100);
        EXPECT_EQ(area.x, (320 - 240) / 2);
        EXPECT_EQ(area.y, (240 - area.h) / 2);
        SDL_Rect inside = {static_cast<Sint16>(area.x + 5), static_cast<Sint16>(area.y + 5),
                           static_cast<Uint16>(area.w - 10), static_cast<Uint16>(area.h - 10)};
        EXPECT_TRUE(Inside(NameBox(), inside));
        EXPECT_TRUE(Inside({BarX, static_cast<Sint16>(BarY()), BarWidth, BarHeight}, inside));
        EXPECT_TRUE(Inside(CountBox(), inside));
        EXPECT_GE(NameBox().y, area.y + 8 + LineHeight); // below the title
        EXPECT_GE(BarY(), NameBox().y + NameBox().h);
        EXPECT_GE(CountBox().y, BarY() + BarHeight);
        EXPECT_EQ(CountBox().h, 2 * TTF_FontHeight(SmallFont));
    }
}

// The count line for a table of jobs: files begun of all files, bytes in
// df -h units, the time left only after two seconds, as m:ss or h:mm:ss,
// each file counted as at least 4 KiB of work, and the time on a line of its
// own where the one line would not fit.
TEST(CopyingPopup, CountLinesOfAJob) {
    struct Case {
        const char* what;
        JobProgress job;
        Uint32 now;
        std::vector<std::string> lines;
    } cases[] = {
        {"before its first file", {3, 6144, true, 0, 0, true, 0}, 0, {"0 of 3  0 of 6.0K"}},
        {"one second in, half done",
         {2, 2 * GiB, true, 2, GiB, true, 0},
         1999,
         {"2 of 2  1.0G of 2.0G"}},
        // 1 GiB of 2 in 2 s: 2 s more.
        {"two seconds in, half done",
         {2, 2 * GiB, true, 2, GiB, true, 0},
         2000,
         {"2 of 2  1.0G of 2.0G  0:02 left"}},
        // The clock counts from the start, not from 0.
        {"started late", {2, 2 * GiB, true, 2, GiB, true, 5000}, 6999, {"2 of 2  1.0G of 2.0G"}},
        // 1,000 files of 100 bytes, 11 begun and 10 written in 2 s: by bytes
        // alone 198 s left, with 4 KiB a file counted from its start 181 s.
        {"small files",
         {1000, 100000, true, 11, 1000, true, 0},
         2000,
         {"11 of 1000  1000 of 98K  3:01 left"}},
        {"an hour and more",
         {1, 100 * GiB, true, 1, GiB, true, 0},
         40000,
         {"1 of 1  1.0G of 100G  1:06:00 left"}},
        {"all written", {1, 4096, true, 1, 4096, true, 0}, 9000, {"1 of 1  4.0K of 4.0K"}},
        {"the flush", {7, 7000, true, 7, 7000, true, 0, true}, 3000, {"writing to the card"}},
        {"a file grown since the plan",
         {1, 1000, true, 1, 1500, true, 0},
         100,
         {"1 of 1  1.5K of 1.5K"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(CountLines(c.job, c.now), c.lines);
    }
    // At the largest size a long count puts the time on a line of its own.
    ScopedFontSize font(LargestFontSize);
    JobProgress wide = {12345, 900 * GiB, true, 1234, 300 * GiB, true, 0};
    std::vector<std::string> lines = CountLines(wide, 3000);
    EXPECT_GT(TextWidth(SmallFont, (lines[0] + "  " + lines.back()).c_str()), 220);
    EXPECT_EQ(lines, (std::vector<std::string>{"1234 of 12345  300G of 900G", "0:07 left"}));
}

TEST(CopyingPopup, ClockTextAndSegments) {
    EXPECT_EQ(ClockText(0), "0:00");
    EXPECT_EQ(ClockText(59), "0:59");
    EXPECT_EQ(ClockText(61), "1:01");
    EXPECT_EQ(ClockText(3599), "59:59");
    EXPECT_EQ(ClockText(3600), "1:00:00");
    EXPECT_EQ(ClockText(36061), "10:01:01");
    struct Case {
        unsigned long long done, total;
        int segments;
    } cases[] = {
        {0, 100, 0},
        {4, 100, 0},
        {5, 100, 1},
        {99, 100, 19},
        {100, 100, 20},
        {0, 0, 20},
        // Sizes past what 32 bits, and the bytes times 20 past what 64 bits, count.
        {5 * GiB - 1, 5 * GiB, 19},
        {~0ull / 2, ~0ull, 9},
        {~0ull - 1, ~0ull, 19},
    };
    for (const Case& c : cases)
        EXPECT_EQ(JobSegments(c.done, c.total), c.segments) << c.done << " of " << c.total;
}

// The screen after each update that a job of several files makes is the
// screen of one full draw of what it shows over what lay below: a long name
// gone for a short one, the bar of the whole job growing across the files,
// the count line, and nothing drawn outside the popup and the help row.
TEST(CopyingPopup, EachUpdateLeavesWhatAFullDrawShows) {
    struct File {
        const char* path;
        off_t size;
    } files[] = {
        {"/mnt/sd/a name long enough to be cut in the middle of the box.txt", 4096},
        {"/mnt/sd/b", 2000},
        {"/mnt/sd/other/b", 0},
        {"/mnt/sd/c.iso", 3 * MiB + 1},
        {"/mnt/sd/naïve ☃.txt", 21},
    };
    unsigned long long bytes = 4096 + 2000 + 3 * MiB + 1 + 21;
    struct Seen {
        std::string name;
        int segments;
        std::vector<std::string> counts;
        std::vector<Uint8> screen;
    };
    std::vector<Seen> seen;
    ScopedScript clock{KeyScript()};
    PaintPattern();
    CopyingPopup popup;
    PopupPlanned(popup, 5, bytes);
    for (const File& f : files)
        CopyThrough(popup, f.path, f.size, PopupInterval, [&] {
            seen.push_back(
                {popup.shownName, popup.shownSegments, popup.shownCounts, ScreenBytes()});
        });
    ASSERT_EQ(seen.size(), 2 + 2 + 2 + 5 + 2u);
    int segments = 0;
    for (const Seen& s : seen) {
        SCOPED_TRACE(testing::Message() << s.name << " with " << s.segments << " segments");
        EXPECT_GE(s.segments, segments);
        segments = s.segments;
        EXPECT_TRUE(FullDraw(s.name, s.segments, s.counts) == s.screen);
    }
    EXPECT_EQ(seen[1].segments, 0); // 4 KiB of 3 MiB
    EXPECT_EQ(seen[7].counts, std::vector<std::string>{"4 of 5  1.1M of 3.1M"});
    EXPECT_EQ(seen[7].segments, 6);
    EXPECT_EQ(seen.back().segments, 20);
    EXPECT_EQ(seen.back().counts, std::vector<std::string>{"5 of 5  3.1M of 3.1M"});
    // Gone, it leaves the pattern as it was, the help row too.
    RemovePopup(popup);
    PaintPattern();
    std::vector<Uint8> pattern = ScreenBytes();
    CopyingPopup again;
    PopupFileStarted(again, "/mnt/sd/x", 10);
    RemovePopup(again);
    EXPECT_TRUE(ScreenBytes() == pattern);
}

// Files copied a millisecond apart: the first is shown at once, whole, with
// "B: stop" in the help row; then the screen is brought up to date once
// every interval, 15 or 16 times in each second, inside the popup, so that
// what it shows is never more than an interval old.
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
        PopupPlanned(popup, 3000, 3000 * 1024);
        for (int i = 0; i < 3000; i++)
            CopyThrough(popup, "/mnt/sd/f" + std::to_string(i), 1024, i == 0 ? 0 : 1);
        ShowPopup(popup);
    }
    Uint32 end = ScriptedClock();
    EXPECT_EQ(end, 2 * 3000 - 2u);
    ASSERT_GE(updates.size(), 2u);
    EXPECT_EQ(updates[0].at, 0u);
    EXPECT_TRUE(Same(updates[0].box, PopupArea()));
    EXPECT_EQ(updates[1].at, 0u);
    EXPECT_TRUE(Same(updates[1].box, HelpRowOnScreen()));
    std::vector<Uint32> times;
    for (size_t i = 2; i < updates.size(); i++) {
        SCOPED_TRACE(testing::Message() << "update " << i << " at " << updates[i].at << " ms");
        EXPECT_TRUE(Inside(updates[i].box, PopupArea()));
        if (times.empty() || times.back() != updates[i].at)
            times.push_back(updates[i].at);
    }
    for (size_t i = 1; i + 1 < times.size(); i++) {
        EXPECT_GE(times[i] - times[i - 1], PopupInterval) << "at " << times[i] << " ms";
        EXPECT_LE(times[i] - times[i - 1], PopupInterval + 1) << "at " << times[i] << " ms";
    }
    for (Uint32 second = 0; second + 1000 <= end; second += 1000) {
        auto in = std::count_if(times.begin(), times.end(),
                                [&](Uint32 t) { return t >= second && t < second + 1000; });
        EXPECT_GE(in, 15) << "in the second from " << second << " ms";
        EXPECT_LE(in, 16) << "in the second from " << second << " ms";
    }
}

// One big file whose blocks come slower than the interval shows each segment
// of the job as it is earned, each update of the bar just the new segments.
TEST(CopyingPopup, ShowsTheSegmentsOfASlowBigFileAsTheyAreEarned) {
    std::vector<SDL_Rect> bar;
    ScopedScript clock{KeyScript()};
    ClearScreen(Black);
    UpdateWatch watch([&](const SDL_Rect& box) {
        if (box.y == BarY())
            bar.push_back(box);
    });
    CopyingPopup popup;
    PopupPlanned(popup, 1, 20 * MiB - 1);
    int block = 0;
    CopyThrough(popup, "/mnt/sd/movie.mp4", 20 * MiB - 1, PopupInterval, [&] {
        EXPECT_EQ(popup.shownSegments, block);
        block++;
    });
    ASSERT_EQ(bar.size(), 20u);
    for (int k = 1; k <= 20; k++) {
        SCOPED_TRACE(testing::Message() << "segment " << k);
        EXPECT_EQ(bar[k - 1].x, BarX + (k - 1) * SegmentWidth);
        EXPECT_EQ(bar[k - 1].w, SegmentWidth);
        EXPECT_EQ(bar[k - 1].h, BarHeight);
    }
}

// A file of more than one block shows its name as it starts, however soon
// after the last update: its first block is a whole block away.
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
    // Without a plan the job is what began so far.
    EXPECT_EQ(popup.shownCounts, std::vector<std::string>{"3 of 3  10 of 2.1M"});
}

// The flush is shown at once, whatever the interval, with the bar as the
// bytes leave it; the next file shows its counts again.
TEST(CopyingPopup, ShowsTheFlushAtOnce) {
    ScopedScript clock{KeyScript()};
    PaintPattern();
    CopyingPopup popup;
    PopupPlanned(popup, 2, 200);
    CopyThrough(popup, "/mnt/sd/a", 100, 0);
    PopupFlushing(popup);
    EXPECT_EQ(popup.shownCounts, std::vector<std::string>{"writing to the card"});
    EXPECT_EQ(popup.shownSegments, 10);
    AdvanceClock(PopupInterval);
    PopupFileStarted(popup, "/mnt/sd/b", 100);
    EXPECT_EQ(popup.shownCounts, std::vector<std::string>{"2 of 2  100 of 200"});
}

} // namespace
