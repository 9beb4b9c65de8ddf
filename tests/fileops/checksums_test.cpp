#include "fileops/checksums.h"

#include "screen/display.h"
#include "support/flips.h"
#include "support/key_script.h"
#include "support/popup_record.h"
#include "support/scratch_dir.h"
#include "support/screen_copy.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

Message ChecksumsMessage(const std::string& text) {
    return {300, 140, text, false, "Checksums"};
}

TEST(ChecksumCommand, ShowsTheSizeAndTheThreeSumsOfTheFile) {
    ScratchDir dir;
    dir.File("abc.rom", "abc");
    Outcome outcome = RunRecorded([&] {
        ChecksumCommand(dir.Path(), "abc.rom");
        return 1;
    });
    EXPECT_TRUE(ShowedMessages(
        outcome, {ChecksumsMessage("abc.rom\n"
                                   "size 3 bytes\n"
                                   "crc32 352441c2\n"
                                   "md5 900150983cd24fb0d6963f7d28e17f72\n"
                                   "sha1 a9993e364706816aba3e25717850c26c9cd0d89d")}));
}

TEST(ChecksumCommand, RefusesWhatIsNoRegularFile) {
    ScratchDir dir;
    dir.Dir("folder");
    ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0644), 0);
    dir.Link("missing", "dangling");
    struct Case {
        const char* entry;
        std::string text;
    } cases[] = {
        {"folder/", dir / "folder" + "\nnot a regular file"},
        {"../", dir / ".." + "\nnot a regular file"},
        {"pipe", dir / "pipe" + "\nnot a regular file"},
        {"dangling", dir / "dangling" + "\nNo such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        Outcome outcome = RunRecorded([&] {
            ChecksumCommand(dir.Path(), c.entry);
            return 1;
        });
        EXPECT_TRUE(ShowedMessages(outcome, {WithPath(c.text)}));
    }
}

TEST(ChecksumCommand, BStopsTheReadingAndThePopupGoes) {
    ScratchDir dir;
    std::string big = dir / "big.iso";
    {
        int fd = open(big.c_str(), O_CREAT | O_WRONLY, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(ftruncate(fd, 256 << 20), 0);
        close(fd);
    }
    ClearScreen(Black);
    PaintPattern();
    std::vector<Uint8> before = ScreenBytes();
    std::vector<SDL_Rect> updates;
    UpdateWatch watch([&](const SDL_Rect& r) { updates.push_back(r); });
    // The reading polls once a block and goes on until B is pressed; no
    // message waits after it, or the script would run out.
    ScopedScript play(KeyScript().Idle(4).Press({B}).Idle(3));
    EXPECT_NO_THROW(ChecksumCommand(dir.Path(), "big.iso"));
    EXPECT_GE(PollsTaken(), 5);
    EXPECT_LT(PollsTaken(), 12);
    EXPECT_EQ(ScreenBytes(), before);
    ASSERT_FALSE(updates.empty()); // the popup was shown, then taken away
    SDL_Rect first = updates.front(), last = updates.back();
    EXPECT_EQ(first.w, 200);
    EXPECT_EQ(first.x, (320 - 200) / 2);
    EXPECT_TRUE(first.x == last.x && first.y == last.y && first.w == last.w && first.h == last.h);
}

TEST(TimeLeftText, FromTheRateSoFarRoundedUp) {
    struct Case {
        Uint32 elapsed;
        uint64_t done, size;
        const char* text;
    } cases[] = {
        {2000, 1, 2, "0:02 left"},     {3000, 1, 4, "0:09 left"},      {3000, 3, 4, "0:01 left"},
        {60000, 50, 100, "1:00 left"}, {2001, 100, 3100, "1:01 left"}, // 60.03 s
        {2500, 7, 7, "0:00 left"},     {2000, 1, 3601, "120:00 left"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TimeLeftText(c.elapsed, c.done, c.size), c.text) << c.elapsed << " " << c.done;
}

} // namespace
