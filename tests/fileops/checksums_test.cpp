/*
 * Runs the checksum command on entries of a scratch directory and checks what it shows. Two of the
 * tests let a recorder collect the popups and compare them with the expected messages, for a
 * readable file and for entries that are refused. The last plays scripted buttons instead and
 * watches the display while a long reading runs, then compares the screen with a copy taken before
 * the command.
 */
#include "fileops/checksums.h"

#include "dialogs/help.h"
#include "fileops/progress.h"

#include "screen/display.h"
#include "support/flips.h"
#include "support/key_script.h"
#include "support/pixels.h"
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

// The file holds exactly the three bytes "abc" with no newline, since one more byte would change
// all three sums.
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
    // Nothing ever writes to this pipe, so an ordinary blocking open for reading would hang here
    // instead of failing.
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
        // Gives the file 256 MiB (256 << 20 bytes) of zeros without writing them, so the reading
        // is long but the setup quick.
        ASSERT_EQ(ftruncate(fd, 256 << 20), 0);
        close(fd);
    }
    ClearScreen(Black);
    PaintPattern();
    std::vector<Uint8> before = ScreenBytes();
    // What the display was brought up to while the reading ran: the popup's
    // border at its corner, and the help row's white.
    bool framed = false, help = false;
    // Both flags stay set once seen, because the popup is gone again by the time they are checked.
    auto look = [&] {
        SDL_Rect area = PopupArea();
        framed = framed || PixelAt(area.x, area.y) == PixelAt(area.x + area.w - 1, area.y);
        help = help || AnyPixel(HelpX, HelpY, 20, 6, White);
    };
    FlipWatch flips(look);
    UpdateWatch updates([&](const SDL_Rect&) { look(); });
    // The reading polls once a block and goes on until B is pressed; no
    // message waits after it, or the script would run out.
    ScopedScript play(KeyScript().Idle(4).Press({B}).Idle(3));
    EXPECT_NO_THROW(ChecksumCommand(dir.Path(), "big.iso"));
    // Four idle polls precede B, so it is met at the fifth at the earliest.
    EXPECT_GE(PollsTaken(), 5);
    EXPECT_LT(PollsTaken(), 12);
    EXPECT_TRUE(framed);
    EXPECT_TRUE(help);
    EXPECT_EQ(ScreenBytes(), before);
}

} // namespace
