#include "dialogs/help.h"
#include "engine/copy.h"
#include "fileops/batch.h"
#include "fileops/copy.h"
#include "fileops/progress.h"
#include "fs/kernel.h"
#include "screen/format.h"
#include "support/flips.h"
#include "support/kernel_calls.h"
#include "support/key_script.h"
#include "support/popup_record.h"
#include "support/scratch_dir.h"
#include "support/screen_copy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

// The "Copying" popup of whole jobs copied for real, under the scripted clock:
// what it shows of a tree and of a batch, the time left, the flush.

namespace {

using Lines = std::vector<std::string>;

// What the popup showed as a block of the copy began, and when it was drawn.
struct Seen {
    Lines counts;
    int segments;
    Uint32 drawnAfter; // ms from the job's start to the drawing shown
};

ProgressObserver* Watched;
std::vector<Seen> SeenAtBlocks;
Uint32 BlockMs;

// Each block of a copy takes BlockMs on the scripted clock; what the popup
// shows as it begins is kept.
KernelCalls SlowBlocks(Uint32 ms) {
    Watched = nullptr;
    SeenAtBlocks.clear();
    BlockMs = ms;
    KernelCalls calls;
    calls.copyRange = [](int in, int out, size_t length) {
        if (Watched) {
            const CopyingPopup& p = Watched->popup;
            SeenAtBlocks.push_back({p.shownCounts, p.shownSegments, p.shownAt - p.job.startedAt});
        }
        AdvanceClock(BlockMs);
        return KernelCopyRange(in, out, length);
    };
    return calls;
}

std::vector<Uint8> FullDraw(const std::string& name, int segments, const Lines& counts) {
    PaintPattern();
    DrawCopyingPopup(name.c_str(), segments, counts);
    DrawHelpText(StopHelp);
    return ScreenBytes();
}

bool TellsTimeLeft(const Lines& counts) {
    return counts.back().size() > 5 &&
           counts.back().compare(counts.back().size() - 5, 5, " left") == 0;
}

// A tree of four files: the counts and sizes of the whole job, its bar
// growing across the files and full only at the end, and the time left once
// the copy has run two seconds, never before.
TEST(JobPopup, ShowsTheWholeTreeWithTheTimeLeftAfterTwoSeconds) {
    ScratchDir dir;
    dir.Dir("out");
    dir.Dir("src/sub");
    dir.File("src/a", PatternBytes(2 * BlockSize + 1, 1));
    dir.File("src/sub/b", std::string(100, 'b'));
    dir.File("src/sub/c");
    dir.File("src/d", PatternBytes(4096, 2));
    unsigned long long bytes = 2 * BlockSize + 1 + 100 + 4096;
    ScopedKernelCalls calls(SlowBlocks(700));
    ProgressObserver shown;
    Watched = &shown;
    Outcome out =
        RunRecorded([&] { return CopyEntryBehind(dir / "out", dir.Path(), "src/", shown); });
    Watched = nullptr;
    EXPECT_EQ(out.result, 1);
    EXPECT_TRUE(ShowedMessages(out, {}));
    EXPECT_EQ(shown.popup.job.files, 4u);
    EXPECT_EQ(shown.popup.job.bytes, bytes);
    ASSERT_GE(SeenAtBlocks.size(), 4u);
    // The subdirectory's files come first: b's first block begins on the job's first picture.
    EXPECT_EQ(SeenAtBlocks[0].counts, Lines{"1 of 4  0 of 2.1M"});
    int segments = 0;
    bool before = false, after = false;
    for (const Seen& s : SeenAtBlocks) {
        SCOPED_TRACE(testing::Message() << s.counts[0] << " drawn " << s.drawnAfter << " ms in");
        EXPECT_GE(s.segments, segments);
        EXPECT_LT(s.segments, SegmentCount);
        segments = s.segments;
        bool told = TellsTimeLeft(s.counts);
        EXPECT_EQ(told, s.drawnAfter >= EstimateAfter);
        (told ? after : before) = true;
    }
    EXPECT_TRUE(before);
    EXPECT_TRUE(after);
    EXPECT_EQ(shown.popup.shownSegments, SegmentCount);
    EXPECT_EQ(shown.popup.shownCounts, Lines{"4 of 4  2.1M of 2.1M"});
    EndCopying(shown);
}

// Marked entries are one job: planned once for all of them, counted
// together, the bar full only after the last.
TEST(JobPopup, ABatchIsOneJob) {
    ScratchDir dir;
    dir.Dir("left");
    dir.Dir("right");
    dir.Dir("left/tree");
    dir.File("left/one", PatternBytes(BlockSize, 3));
    dir.File("left/tree/x", PatternBytes(BlockSize, 4));
    dir.File("left/tree/y", PatternBytes(BlockSize / 2, 5));
    ScopedKernelCalls calls(SlowBlocks(100));
    Batch batch{BatchOperation::Copy, dir / "left", dir / "right", ProgressObserver()};
    int plans = 0;
    auto planned = batch.shown.observer.planned;
    batch.shown.observer.planned = [&](unsigned long long files, unsigned long long bytes) {
        plans++;
        planned(files, bytes);
    };
    Watched = &batch.shown;
    Outcome out = RunRecorded([&] {
        std::vector<std::string> names = {"one", "tree/"};
        return CheckBatch(batch, names) ? RunBatch(batch, names) : -1;
    });
    Watched = nullptr;
    EXPECT_EQ(out.result, 2);
    EXPECT_TRUE(ShowedMessages(out, {}));
    EXPECT_EQ(plans, 1);
    // tree/x is shown as it starts (the entries of a batch are published
    // together, so no flush comes between them), then after its block: two
    // of three files written.
    auto second = std::find_if(SeenAtBlocks.begin(), SeenAtBlocks.end(), [](const Seen& s) {
        return s.counts[0].compare(0, 6, "2 of 3") == 0;
    });
    ASSERT_NE(second, SeenAtBlocks.end());
    EXPECT_EQ(second->counts, Lines{"2 of 3  1.0M of 2.5M"});
    ASSERT_NE(second + 1, SeenAtBlocks.end());
    EXPECT_EQ(second[1].counts, Lines{"2 of 3  2.0M of 2.5M"});
    EXPECT_EQ(second[1].segments, 16);
    EXPECT_EQ(batch.shown.popup.shownCounts, Lines{"3 of 3  2.5M of 2.5M"});
    EXPECT_EQ(batch.shown.popup.shownSegments, SegmentCount);
}

// Before the card is flushed and the copy takes its name, the window shows
// "writing to the card" with the bar full, and while the copy ran its help
// bar read "B: stop".
TEST(JobPopup, ShowsTheFlushBeforeItAndBStopWhileTheCopyRuns) {
    ScratchDir dir;
    dir.Dir("out");
    dir.File("song.ogg", PatternBytes(3000, 6));
    static WindowPicture* window;
    static std::vector<std::vector<Uint8>> atFlush, atBlock;
    atFlush.clear();
    atBlock.clear();
    KernelCalls calls;
    calls.copyRange = [](int in, int out, size_t length) {
        atBlock.push_back(window->Bytes());
        return KernelCopyRange(in, out, length);
    };
    calls.flushFileSystem = [](int fd) {
        if (!InJournalFolder(fd))
            atFlush.push_back(window->Bytes());
        return KernelFlushFileSystem(fd);
    };
    ScopedKernelCalls hooks(calls);
    PaintPattern();
    {
        WindowPicture picture;
        window = &picture;
        Outcome out = RunRecorded([&] { return CopyEntry(dir / "out", dir.Path(), "song.ogg"); });
        EXPECT_EQ(out.result, 1);
        EXPECT_TRUE(ShowedMessages(out, {}));
        window = nullptr;
    }
    ASSERT_FALSE(atBlock.empty());
    EXPECT_TRUE(atBlock[0] == FullDraw("song.ogg", 0, {"1 of 1  0 of 3.0K"}));
    ASSERT_FALSE(atFlush.empty());
    EXPECT_TRUE(atFlush[0] == FullDraw("song.ogg", SegmentCount, {"writing to the card"}));
}

} // namespace
