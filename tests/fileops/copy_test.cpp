#include "fileops/copy.h"

#include "dialogs/help.h"
#include "engine/remove.h"
#include "fileops/progress.h"
#include "fs/kernel.h"
#include "fs/listing.h"
#include "screen/display.h"
#include "screen/format.h"
#include "support/capture.h"
#include "support/flips.h"
#include "support/kernel_calls.h"
#include "support/key_script.h"
#include "support/pixels.h"
#include "support/popup_record.h"
#include "support/scratch_dir.h"
#include "support/screen_copy.h"
#include "support/tmpfs.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

const SDL_Color BarGrey = {50, 50, 50, 0};
const SDL_Color SegmentWhite = {255, 255, 255, 0};

// Bytes that differ from block to block, so that a block copied twice or
// skipped shows.
std::string Pattern(size_t size) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; i++)
        bytes[i] = static_cast<char>((i * 131 + i / 4093) & 0xFF);
    return bytes;
}

void WriteFile(const std::string& path, const std::string& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
    ASSERT_EQ(std::fclose(f), 0);
}

// The number of white segments at the left of the bar; the rest must be grey.
int Segments() {
    int white = 0;
    while (white < SegmentCount &&
           AllPixels(BarX + white * SegmentWidth, BarY(), SegmentWidth, BarHeight, SegmentWhite))
        white++;
    for (int k = white; k < SegmentCount; k++)
        if (!AllPixels(BarX + k * SegmentWidth, BarY(), SegmentWidth, BarHeight, BarGrey))
            return -1;
    return white;
}

mode_t Umask() {
    mode_t mask = umask(0);
    umask(mask);
    return mask;
}

// A file of size bytes that is all hole.
void MakeSparseFile(const std::string& path, off_t size) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0) << path;
    ASSERT_EQ(ftruncate(fd, size), 0);
    ASSERT_EQ(close(fd), 0);
}

mode_t ModeOf(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// A file's copy ends on the picture of the whole job: the bar full, whatever
// the size, and the file counted with its bytes.
TEST(CopyFile, EndsWithTheWholeJobShown) {
    for (size_t size : {size_t{0}, size_t{1}, size_t{2001}, BlockSize}) {
        SCOPED_TRACE(testing::Message() << size << " bytes");
        ScratchDir dir;
        std::string bytes = Pattern(size);
        dir.File("source.bin", bytes);
        PaintPattern();
        Outcome out = RunRecorded([&] { return CopyFile(dir / "copy.bin", dir / "source.bin"); });
        std::vector<Uint8> shown = ScreenBytes();
        EXPECT_EQ(out.result, 1);
        EXPECT_TRUE(ShowedMessages(out, {}));
        EXPECT_EQ(ReadFile(dir / "copy.bin"), bytes);
        EXPECT_EQ(Segments(), 20);
        // The popup stays; the help row is the browser's again.
        std::string sized = DiskSize(size);
        PaintPattern();
        DrawCopyingPopup("source.bin", SegmentCount, {"1 of 1  " + sized + " of " + sized});
        EXPECT_TRUE(ScreenBytes() == shown);
    }
}

// A big file whose blocks each take an update's interval shows its segments
// as they are earned, and none before the first block is written.
TEST(CopyFile, ShowsTheSegmentsOfABigFileAsEachBlockEarnsThem) {
    ScratchDir dir;
    std::string bytes = Pattern(2 * BlockSize + 1); // 9.99 segments a block
    dir.File("big", bytes);
    struct Seen {
        size_t copied;
        int segments;
    };
    static std::vector<Seen> seen;
    static size_t copied;
    seen.clear();
    copied = 0;
    ScopedKernelCalls calls({[](int in, int out, size_t length) {
                                 seen.push_back({copied, Segments()});
                                 AdvanceClock(PopupInterval);
                                 ssize_t n = KernelCopyRange(in, out, length);
                                 if (n > 0)
                                     copied += static_cast<size_t>(n);
                                 return n;
                             },
                             KernelRenameNoReplace});
    ClearScreen(Black);
    Outcome out = RunRecorded([&] { return CopyFile(dir / "copy", dir / "big"); });
    EXPECT_EQ(out.result, 1);
    EXPECT_EQ(ReadFile(dir / "copy"), bytes);
    ASSERT_FALSE(seen.empty());
    for (const Seen& s : seen) {
        int expected = s.copied < BlockSize ? 0 : s.copied < 2 * BlockSize ? 9 : 19;
        EXPECT_EQ(s.segments, expected) << "after " << s.copied << " bytes";
    }
    EXPECT_EQ(Segments(), 20);
}

// Every way the kernel's copy within a file system can fail makes sendfile
// copy the rest, and every way sendfile can fail too makes reads and writes
// copy it, at the start of the file or after some blocks, with the same bytes.
TEST(CopyFile, FallsBackWhereTheKernelCannotCopy) {
    static int failWith;
    static bool sendFails;
    static int callsLeft;
    static int rangeCalls, sendCalls;
    for (bool sending : {true, false}) {
        for (int error : {EXDEV, EINVAL, ENOSYS, EOPNOTSUPP, EIO}) {
            for (int after : {0, 2}) {
                SCOPED_TRACE(testing::Message()
                             << (sending ? "sendfile copies" : "sendfile fails too") << ", errno "
                             << error << " after " << after << " calls");
                failWith = error;
                sendFails = !sending;
                callsLeft = after;
                rangeCalls = sendCalls = 0;
                KernelCalls calls = {};
                calls.copyRange = [](int in, int out, size_t length) -> ssize_t {
                    rangeCalls++;
                    if (callsLeft-- > 0)
                        return KernelCopyRange(in, out, length);
                    errno = failWith;
                    return -1;
                };
                calls.sendFile = [](int in, int out, size_t length) -> ssize_t {
                    sendCalls++;
                    if (!sendFails)
                        return KernelSendFile(in, out, length);
                    errno = failWith;
                    return -1;
                };
                ScopedKernelCalls hooks(calls);
                ScratchDir dir;
                std::string bytes = Pattern(5 * BlockSize / 2 + 3);
                dir.File("source", bytes);
                Outcome out = RunRecorded([&] { return CopyFile(dir / "copy", dir / "source"); });
                EXPECT_EQ(out.result, 1);
                EXPECT_TRUE(ShowedMessages(out, {}));
                EXPECT_EQ(ReadFile(dir / "copy"), bytes);
                EXPECT_EQ(rangeCalls, after + 1); // no kernel copy after the first failure
                if (sending)
                    EXPECT_GE(sendCalls, 1);
                else
                    EXPECT_EQ(sendCalls, 1); // nor sendfile after its own
                EXPECT_EQ(Segments(), 20);
            }
        }
    }
}

TEST(CopyFile, ReportsAFailedRead) {
    // Reading /proc/self/mem at offset 0 fails: nothing is mapped there.
    ScratchDir dir;
    Outcome out = RunRecorded([&] { return CopyFile(dir / "copy", "/proc/self/mem"); });
    EXPECT_EQ(out.result, 0);
    EXPECT_TRUE(ShowedMessages(out, {WithPath("read /proc/self/mem failed")}));
    EXPECT_TRUE(Exists(dir / "copy")); // what was written stays
}

// On a full file system: a failing write in the kernel's copy or the buffered
// one, and a file small enough to wait in the buffer until it is closed.
TEST(CopyFile, ReportsAWriteThatDidNotReachAFullFileSystem) {
    struct Case {
        const char* what;
        const char* size;
        size_t bytes;
        bool sourceInside; // on the same tmpfs: the kernel copies
        bool full;
    } cases[] = {
        {"larger than the file system", "256k", BlockSize + 5, false, false},
        {"kernel copy within the file system", "1536k", BlockSize, true, false},
        {"small file into a full file system", "256k", 100, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScopedTmpfs fs(c.size);
        if (!fs.Mounted())
            GTEST_SKIP() << "cannot mount a tmpfs (needs root)";
        ScratchDir dir;
        std::string bytes = Pattern(c.bytes);
        std::string source = c.sourceInside ? fs / "source" : dir / "source";
        WriteFile(source, bytes);
        if (c.full)
            FillUp(fs / "filler");
        ClearScreen(Black);
        Outcome out = RunRecorded([&] { return CopyFile(fs / "copy", source); });
        EXPECT_EQ(out.result, 0);
        EXPECT_TRUE(ShowedMessages(out, {WithPath("write " + fs / "copy" + " failed")}));
        EXPECT_EQ(ReadFile(source), bytes);
        EXPECT_LT(Segments(), 20);
        EXPECT_LT(ReadFile(fs / "copy").size(), bytes.size());
    }
}

TEST(CopyFile, CopiesAcrossFileSystems) {
    ScopedTmpfs fs("8m");
    if (!fs.Mounted())
        GTEST_SKIP() << "cannot mount a tmpfs (needs root)";
    ScratchDir dir;
    std::string bytes = Pattern(3 * BlockSize + 77);
    dir.File("source", bytes);
    Outcome out = RunRecorded([&] { return CopyFile(fs / "copy", dir / "source"); });
    EXPECT_EQ(out.result, 1);
    EXPECT_EQ(ReadFile(fs / "copy"), bytes);
}

// A copy of the tree src into out, both in one scratch directory.
class CopyTreeTest : public testing::Test {
  protected:
    void SetUp() override { dir.Dir("out"); }
    Outcome Copy(const std::string& name) {
        return RunRecorded([&] { return CopyEntry(dir / "out", dir.Path(), name); });
    }
    ScratchDir dir;
};

TEST_F(CopyTreeTest, CopiesDepthFirstSubdirectoriesBeforeFiles) {
    dir.Dir("src/b");
    dir.Dir("src/a/c");
    dir.Dir("src/empty");
    dir.File("src/b/x", "bx");
    dir.File("src/a/y", "ay");
    dir.File("src/a/c/z", "acz");
    dir.File("src/f1", "f1");
    dir.File("src/.hidden", "h");
    dir.File("src/caf\xE9", "not utf-8");
    dir.File("src/a/c/empty-file");
    static std::vector<std::string> order;
    order.clear();
    ScopedKernelCalls calls({[](int in, int out, size_t length) {
                                 char path[PATH_MAX];
                                 std::string link = "/proc/self/fd/" + std::to_string(in);
                                 ssize_t n = readlink(link.c_str(), path, sizeof path - 1);
                                 path[n < 0 ? 0 : n] = '\0';
                                 if (order.empty() || order.back() != path)
                                     order.push_back(path);
                                 return KernelCopyRange(in, out, length);
                             },
                             KernelRenameNoReplace});
    // Each copy has its source's permission bits less the creation mask.
    const struct {
        const char* name;
        mode_t mode;
    } modes[] = {{"src", 0750}, {"src/a", 0700}, {"src/empty", 0555}, {"src/f1", 0741}};
    for (const auto& m : modes)
        chmod((dir / m.name).c_str(), m.mode);

    Outcome out = Copy("src/");
    EXPECT_EQ(out.result, 1);
    EXPECT_TRUE(ShowedMessages(out, {}));
    std::vector<std::string> expected;
    for (const char* name :
         {"src/a/c/z", "src/a/y", "src/b/x", "src/.hidden", "src/caf\xE9", "src/f1"})
        expected.push_back(dir / name);
    EXPECT_EQ(order, expected);
    for (const char* name : {"b/x", "a/y", "a/c/z", "f1", ".hidden", "caf\xE9", "a/c/empty-file"})
        EXPECT_EQ(ReadFile(dir / "out/src/" + name), ReadFile(dir / "src/" + name)) << name;
    EXPECT_TRUE(Exists(dir / "out/src/a/c/empty-file"));
    EXPECT_TRUE(Exists(dir / "out/src/empty"));
    EXPECT_FALSE(Exists(dir / "out/src/src")); // "../" was not followed
    for (const auto& m : modes)
        EXPECT_EQ(ModeOf(dir / "out/" + m.name), m.mode & ~Umask()) << m.name;
}

// One command draws the frame once and then updates only what changed, with
// no flip; it ends on the whole picture of its last file.
TEST_F(CopyTreeTest, DrawsTheFrameOnceThenUpdatesOnlyWhatChanged) {
    dir.Dir("src/d");
    dir.File("src/d/x", "x");
    dir.File("src/a name long enough to wrap onto a second line of the box", "long");
    dir.File("src/z", "z");
    ScopedKernelCalls calls({[](int in, int out, size_t length) {
                                 AdvanceClock(PopupInterval); // each file takes an interval
                                 return KernelCopyRange(in, out, length);
                             },
                             KernelRenameNoReplace});
    std::vector<SDL_Rect> updates;
    int flips = 0;
    PaintPattern();
    {
        UpdateWatch watchUpdates([&](const SDL_Rect& box) { updates.push_back(box); });
        FlipWatch watchFlips([&] { flips++; });
        Outcome out = Copy("src/");
        EXPECT_EQ(out.result, 1);
        EXPECT_TRUE(ShowedMessages(out, {}));
    }
    std::vector<Uint8> shown = ScreenBytes();
    EXPECT_EQ(flips, 0);
    ASSERT_GE(updates.size(), 4u);
    SDL_Rect box = PopupArea();
    EXPECT_EQ(updates[0].x, box.x);
    EXPECT_EQ(updates[0].y, box.y);
    EXPECT_EQ(updates[0].w, box.w);
    EXPECT_EQ(updates[0].h, box.h);
    EXPECT_EQ(updates[1].y, HelpRowOnScreen().y); // "B: stop"
    for (size_t i = 2; i < updates.size(); i++) {
        const SDL_Rect& u = updates[i];
        EXPECT_TRUE(u.x >= box.x && u.y >= box.y && u.x + u.w <= box.x + box.w &&
                    u.y + u.h <= box.y + box.h)
            << "update " << i;
    }
    PaintPattern();
    DrawCopyingPopup("z", SegmentCount, {"3 of 3  6 of 6"});
    EXPECT_TRUE(ScreenBytes() == shown);
}

TEST_F(CopyTreeTest, CopiesALinkAsWhatItNames) {
    dir.Dir("target");
    dir.File("target/inside", "in");
    dir.File("file", "data");
    dir.Dir("src");
    dir.Link("../target", "src/to-dir");
    dir.Link("../file", "src/to-file");
    Outcome out = Copy("src/");
    EXPECT_EQ(out.result, 1);
    EXPECT_EQ(ReadFile(dir / "out/src/to-dir/inside"), "in");
    EXPECT_EQ(ReadFile(dir / "out/src/to-file"), "data");
    struct stat st;
    ASSERT_EQ(lstat((dir / "out/src/to-file").c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
}

// The first failure ends the whole copy with its one message, the path
// inside the pane and the reason, and takes away what was copied before it:
// nothing is left under any name.
TEST_F(CopyTreeTest, FirstFailureEndsTheCopy) {
    dir.Dir("src/a");
    dir.Dir("src/b");
    dir.File("src/a/m", "am");
    dir.Link("../nowhere", "src/a/n");
    dir.File("src/a/x", "ax");
    dir.File("src/b/y", "by");
    dir.File("src/f", "f");
    Outcome out = Copy("src/");
    EXPECT_EQ(out.result, 0);
    EXPECT_TRUE(ShowedMessages(out, {WithPath("src/a/n\nNo such file or directory")}));
    EXPECT_EQ(NamesIn(dir / "out"), std::vector<std::string>{});
    EXPECT_EQ(ReadFile(dir / "src/a/m"), "am");
}

// The copy is complete under its name, but the flush after the rename
// failed: it stays, and the popup says what happened instead of a failed write.
TEST_F(CopyTreeTest, SaysWhenTheCardDidNotConfirmACompleteCopy) {
    ScopedKernelCalls seam(SecondFlushFails());
    dir.File("f", "data");
    Outcome out = Copy("f");
    EXPECT_EQ(out.result, 0);
    EXPECT_TRUE(ShowedMessages(
        out,
        {{240, 120, dir / "out/f\ncopied, but the card did not confirm it: Input/output error"}}));
    EXPECT_EQ(ReadFile(dir / "out/f"), "data");
}

TEST_F(CopyTreeTest, NeverOverwritesOrWritesThroughALink) {
    struct Case {
        const char* what;
        std::string name;
        std::function<void()> make; // makes the source and what is in its way
        const char* message;        // of the destination path
    };
    std::vector<Case> cases = {
        {"file onto a file", "f",
         [&] {
             dir.File("f", "new");
             dir.File("out/f", "old");
         },
         "%s already exists"},
        {"directory onto a directory", "d/",
         [&] {
             dir.Dir("d");
             dir.Dir("out/d");
         },
         "%s already exists"},
        {"directory onto a file", "e/",
         [&] {
             dir.Dir("e");
             dir.File("out/e", "old");
         },
         "%s already exists"},
        // A dangling link is a name that is there.
        {"file onto a dangling link", "g",
         [&] {
             dir.File("g", "new");
             dir.Link("../nowhere", "out/g");
         },
         "%s already exists"},
        {"directory onto a dangling link", "h/",
         [&] {
             dir.Dir("h");
             dir.Link("../nowhere", "out/h");
         },
         "%s already exists"},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.make();
        std::string before = ReadFile(dir / "out/" + c.name);
        Outcome out = Copy(c.name);
        EXPECT_EQ(out.result, 0);
        std::string destination = dir / "out/" + c.name;
        EXPECT_TRUE(
            ShowedMessages(out, {WithPath(Format(PathMax, c.message, destination.c_str()))}));
        EXPECT_EQ(ReadFile(dir / "out/" + c.name), before);
        EXPECT_FALSE(Exists(dir / "nowhere"));
    }
}

TEST_F(CopyTreeTest, RefusesToCopyADirectoryIntoItsOwnSubtree) {
    dir.Dir("src/inner/deeper");
    dir.File("src/file", "x");
    for (const char* into : {"src", "src/inner", "src/inner/deeper"}) {
        SCOPED_TRACE(into);
        std::string target = dir / into;
        Outcome out = RunRecorded([&] { return CopyEntry(target, dir.Path(), "src/"); });
        EXPECT_EQ(out.result, 0);
        EXPECT_TRUE(
            ShowedMessages(out, {WithPath("can't copy " + dir / "src/" + " into " + target)}));
        EXPECT_FALSE(Exists(target + "/src"));
    }
}

// A symbolic link in the tree to a directory above it, or to one that holds
// the destination, is reported and not followed.
TEST_F(CopyTreeTest, DoesNotFollowALinkBackIntoTheCopy) {
    dir.Dir("src/a");
    dir.File("src/a/x", "x");
    dir.Link("..", "src/a/back"); // to src, which is being copied
    Outcome out = Copy("src/");
    EXPECT_EQ(out.result, 0);
    EXPECT_TRUE(
        ShowedMessages(out, {WithPath(dir / "src/a/back" + " leads back to " + dir / "src")}));
    EXPECT_EQ(NamesIn(dir / "out"), std::vector<std::string>{});

    ScratchDir other;
    other.Dir("src");
    other.Link(dir.Path(), "src/up"); // to the directory that holds out2
    dir.Dir("out2");
    out = RunRecorded([&] { return CopyEntry(dir / "out2", other.Path(), "src/"); });
    EXPECT_EQ(out.result, 0);
    EXPECT_TRUE(ShowedMessages(
        out, {WithPath("can't copy " + other / "src/up" + " into " + dir / "out2/src")}));
    EXPECT_EQ(NamesIn(dir / "out2"), std::vector<std::string>{});
}

TEST_F(CopyTreeTest, ReportsAnEntryWhoseStatusCannotBeRead) {
    dir.Dir("src");
    dir.Link("../missing", "src/dangling");
    Outcome out = Copy("ghost");
    EXPECT_EQ(out.result, 0);
    EXPECT_TRUE(ShowedMessages(out, {WithPath("can't find " + dir / "ghost")}));
    EXPECT_FALSE(Exists(dir / "out/ghost"));

    out = Copy("src/");
    EXPECT_EQ(out.result, 0);
    EXPECT_TRUE(ShowedMessages(out, {WithPath("src/dangling\nNo such file or directory")}));
    EXPECT_FALSE(Exists(dir / "out/src/dangling"));
}

TEST_F(CopyTreeTest, ReportsPermissionFailuresAsAUser) {
    if (!CanRunUnprivileged())
        GTEST_SKIP() << "cannot give up root's privileges to test file modes";
    dir.Dir("src/a");
    dir.File("src/a/x", "x");
    dir.File("src/m", "secret");
    dir.File("src/z", "z");
    dir.Dir("locked");
    dir.File("f", "f");
    GiveToUnprivileged(dir.Path());
    chmod((dir / "src/m").c_str(), 0);
    chmod((dir / "locked").c_str(), 0555);

    Outcome out = RunUnprivileged([&] { return CopyEntry(dir / "out", dir.Path(), "src/"); });
    ASSERT_TRUE(out.ran);
    EXPECT_EQ(out.result, 0);
    EXPECT_TRUE(ShowedMessages(out, {WithPath("src/m\nPermission denied")}));
    EXPECT_EQ(NamesIn(dir / "out"), std::vector<std::string>{}); // no partial copy stays

    out = RunUnprivileged([&] { return CopyEntry(dir / "locked", dir.Path(), "f"); });
    EXPECT_TRUE(ShowedMessages(out, {WithPath("can't create " + dir / "locked/f")}));
    out = RunUnprivileged([&] { return CopyEntry(dir / "locked", dir.Path(), "src/"); });
    EXPECT_TRUE(ShowedMessages(out, {WithPath("can't create dir " + dir / "locked/src/")}));
}

// B pressed while a copy runs stops it at the next block: the partial entry
// goes, the destination is as it was, and a message says so.
TEST_F(CopyTreeTest, BStopsTheCopyAtTheNextBlock) {
    std::string bytes = Pattern(4 * BlockSize);
    dir.File("big", bytes);
    dir.File("out/other", "o");
    static size_t copied;
    copied = 0;
    KernelCalls counting = {};
    counting.copyRange = [](int in, int out, size_t length) {
        ssize_t n = KernelCopyRange(in, out, length);
        copied += n > 0 ? static_cast<size_t>(n) : 0;
        return n;
    };
    ScopedKernelCalls calls(counting);
    // The copy asks once before it begins and after each block: B goes down
    // as the second block ends.
    Outcome out =
        RunRecorded([&] { return CopyEntry(dir / "out", dir.Path(), "big"); }, {{}, {}, {B}});
    EXPECT_EQ(out.result, 0);
    EXPECT_TRUE(ShowedMessages(out, {Titled("Copy", "copy stopped")}));
    EXPECT_EQ(copied, 2 * BlockSize);
    EXPECT_EQ(NamesIn(dir / "out"), std::vector<std::string>{"other"});
    EXPECT_EQ(ReadFile(dir / "big"), bytes);
}

// A tap of B that goes down and up while one block is written is gone from
// the key state at the next question, but not from the event queue: it stops
// the copy at the end of that block. A key-down of B already queued when the
// copy begins, or a B held since before it, stops nothing.
TEST_F(CopyTreeTest, ATapOfBBetweenTwoBlocksStopsTheCopy) {
    std::string bytes = Pattern(4 * BlockSize);
    dir.File("big", bytes);
    static size_t copied;
    static bool tapInSecondBlock;
    KernelCalls tapping = {};
    tapping.copyRange = [](int in, int out, size_t length) {
        if (tapInSecondBlock && copied == BlockSize)
            for (Uint8 type : {SDL_KEYDOWN, SDL_KEYUP}) {
                SDL_Event event = {};
                event.type = type;
                event.key.keysym.sym = ButtonKeys[B];
                SDL_PushEvent(&event);
            }
        ssize_t n = KernelCopyRange(in, out, length);
        copied += n > 0 ? static_cast<size_t>(n) : 0;
        return n;
    };
    ScopedKernelCalls calls(tapping);
    struct Case {
        const char* what;
        bool tapInSecondBlock, tapBefore, heldBefore;
        size_t copied;
    } cases[] = {
        {"a tap in the second block", true, false, false, 2 * BlockSize},
        {"a tap before the copy", false, true, false, 4 * BlockSize},
        {"B held since before the copy", false, true, true, 4 * BlockSize},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        copied = 0;
        tapInSecondBlock = c.tapInSecondBlock;
        std::vector<Held> polls(c.heldBefore ? 8 : 0, Held{B});
        Outcome out = RunRecorded(
            [&] {
                if (c.tapBefore) {
                    SDL_Event event = {};
                    event.type = SDL_KEYDOWN;
                    event.key.keysym.sym = ButtonKeys[B];
                    SDL_PushEvent(&event);
                }
                PollButtons(); // the browser's poll, in the frame that starts the copy
                return CopyEntry(dir / "out", dir.Path(), "big");
            },
            polls);
        bool stopped = c.copied < bytes.size();
        EXPECT_EQ(out.result, stopped ? 0 : 1);
        EXPECT_EQ(copied, c.copied);
        if (stopped) {
            EXPECT_TRUE(ShowedMessages(out, {Titled("Copy", "copy stopped")}));
            EXPECT_EQ(NamesIn(dir / "out"), std::vector<std::string>{});
        } else {
            EXPECT_TRUE(ShowedMessages(out, {}));
            EXPECT_EQ(ReadFile(dir / "out/big"), bytes);
        }
        unlink((dir / "out/big").c_str());
    }
}

// The space the copy needs, each file in whole fragments of the destination,
// against what the destination has free, before anything is written.
TEST_F(CopyTreeTest, RefusesACopyThatDoesNotFitBeforeWritingAnything) {
    dir.Dir("src/sub");
    dir.File("src/one", "1");
    dir.File("src/sub/page", std::string(4096, 'p'));
    dir.File("src/sub/more", std::string(4097, 'm'));
    dir.File("src/empty");
    dir.Link("one", "src/again"); // copied as what it names: counted twice
    static unsigned long fragment, freeFragments;
    KernelCalls space = {};
    space.fileSystemStatus = [](int, struct statvfs* st) {
        *st = {};
        st->f_frsize = st->f_bsize = fragment;
        st->f_bavail = st->f_bfree = freeFragments;
        return 0;
    };
    ScopedKernelCalls calls(space);
    struct Case {
        unsigned long fragment, free;
        const char* message; // none when it fits
    } cases[] = {
        {4096, 5, nullptr}, // one, page, more in two, the link: just what is free
        {4096, 4, "needs 20K, 16K free"},
        {32768, 3, "needs 128K, 96K free"}, // a FAT cluster for each of four files
        {512, 18, "needs 9.5K, 9.0K free"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fragment << " x " << c.free);
        fragment = c.fragment;
        freeFragments = c.free;
        Outcome out = Copy("src/");
        if (!c.message) {
            EXPECT_EQ(out.result, 1);
            EXPECT_TRUE(ShowedMessages(out, {}));
            EXPECT_EQ(ReadFile(dir / "out/src/sub/more"), std::string(4097, 'm'));
            RemoveTree(dir / "out", "src/", Observer());
            continue;
        }
        EXPECT_EQ(out.result, 0);
        EXPECT_TRUE(ShowedMessages(out, {WithPath(c.message)}));
        EXPECT_EQ(NamesIn(dir / "out"), std::vector<std::string>{});
    }
}

// The same on a real file system: a file just as large as the free space
// fits, one byte more does not, and nothing of it is written.
TEST(CopySpace, OnASmallTmpfs) {
    ScopedTmpfs fs("1m");
    if (!fs.Mounted())
        GTEST_SKIP() << "cannot mount a tmpfs (needs root)";
    ScratchDir dir;
    dir.File("fits", Pattern(BlockSize));
    dir.File("over", Pattern(BlockSize + 1));
    Outcome out = RunRecorded([&] { return CopyEntry(fs.Path(), dir.Path(), "over"); });
    EXPECT_EQ(out.result, 0);
    EXPECT_TRUE(ShowedMessages(out, {WithPath("needs 1.1M, 1.0M free")}));
    EXPECT_EQ(NamesIn(fs.Path()), std::vector<std::string>{});
    out = RunRecorded([&] { return CopyEntry(fs.Path(), dir.Path(), "fits"); });
    EXPECT_EQ(out.result, 1);
    EXPECT_TRUE(ShowedMessages(out, {}));
    EXPECT_EQ(ReadFile(fs / "fits"), Pattern(BlockSize));
}

// As a user, a directory that shuts its owner out is copied into all the
// same and gets its mode when the copy is done; a copy that fails after it
// can still take everything back.
TEST_F(CopyTreeTest, CopiesADirectoryClosedToItsOwnerAsAUser) {
    if (!CanRunUnprivileged())
        GTEST_SKIP() << "cannot give up root's privileges to test file modes";
    dir.Dir("src/closed/inner");
    dir.File("src/closed/inner/x", "x");
    dir.File("src/closed/y", "y");
    GiveToUnprivileged(dir.Path());
    chmod((dir / "src/closed/inner").c_str(), 0500);
    chmod((dir / "src/closed").c_str(), 0500);
    chmod((dir / "src").c_str(), 0555);

    Outcome out = RunUnprivileged([&] { return CopyEntry(dir / "out", dir.Path(), "src/"); });
    ASSERT_TRUE(out.ran);
    EXPECT_EQ(out.result, 1);
    EXPECT_TRUE(ShowedMessages(out, {}));
    EXPECT_EQ(ReadFile(dir / "out/src/closed/inner/x"), "x");
    EXPECT_EQ(ModeOf(dir / "out/src/closed/inner"), 0500 & ~Umask());
    EXPECT_EQ(ModeOf(dir / "out/src/closed"), 0500 & ~Umask());
    EXPECT_EQ(ModeOf(dir / "out/src"), 0555 & ~Umask());

    chmod((dir / "src").c_str(), 0755);
    dir.File("src/z", "unreadable, after the closed directory");
    GiveToUnprivileged(dir / "src/z");
    chmod((dir / "src/z").c_str(), 0);
    dir.Dir("out2");
    GiveToUnprivileged(dir / "out2");
    out = RunUnprivileged([&] { return CopyEntry(dir / "out2", dir.Path(), "src/"); });
    EXPECT_TRUE(ShowedMessages(out, {WithPath("src/z\nPermission denied")}));
    EXPECT_EQ(NamesIn(dir / "out2"), std::vector<std::string>{});
}

// On FAT the first entry it cannot hold is named, with why, before anything
// is written.
TEST_F(CopyTreeTest, NamesWhatFatCannotHold) {
    dir.File("ok", "ok");
    dir.Dir("src/sub");
    dir.File("src/sub/a:b", "x");
    dir.File("src/Song.mp3", "1");
    dir.File("src/song.mp3", "2");
    MakeSparseFile(dir / "film", off_t{4} << 30);
    KernelCalls calls = {};
    calls.fileSystemType = [](int) -> long { return 0x4d44; }; // MSDOS_SUPER_MAGIC
    ScopedKernelCalls seam(calls);
    Outcome out = Copy("src/");
    EXPECT_EQ(out.result, 0);
    EXPECT_TRUE(ShowedMessages(out, {WithPath("src/sub/a:b\na name FAT cannot hold")}));
    unlink((dir / "src/sub/a:b").c_str());
    out = Copy("src/");
    EXPECT_TRUE(ShowedMessages(out, {WithPath("src/song.mp3\non FAT the same name as Song.mp3")}));
    out = Copy("film");
    EXPECT_TRUE(ShowedMessages(out, {WithPath("film\n4 GiB or more: too large for FAT")}));
    EXPECT_EQ(NamesIn(dir / "out"), std::vector<std::string>{});
    EXPECT_EQ(Copy("ok").result, 1);
}

// A real copy of a sparse file past 4 GiB, by the kernel's copy and by the
// buffered one, where 32-bit offsets and counts would wrap: its size, marks
// across the 2 GiB and 4 GiB boundaries and in its last, partial block, holes
// between them that stay holes (the copy takes at most its source's blocks
// and 64 KiB), and the full bar. It runs only under the label slow, as a
// copy that filled the holes would write 4 GiB twice.
TEST(CopyFileSlowTest, CopiesASparseFileLargerThan4GiB) {
    const off_t GiB = off_t{1} << 30;
    const off_t size = 4 * GiB + 3 * BlockSize / 2 + 7;
    struct Mark {
        off_t at;
        std::string bytes;
    };
    // Each mark its own bytes, so that one copied to another's place shows.
    auto bytes = [](size_t length, char seed) {
        std::string b = Pattern(length);
        for (char& c : b)
            c ^= seed;
        return b;
    };
    const std::vector<Mark> marks = {
        {0, bytes(4096, 1)},
        {2 * GiB - 4096, bytes(8192, 2)},
        {4 * GiB - 4096, bytes(8192, 3)},
        {size - 5000, bytes(5000, 4)},
    };
    const std::vector<off_t> holes = {GiB, 3 * GiB, 4 * GiB + 8192};

    ScratchDir dir;
    int fd = open((dir / "source").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, size), 0);
    for (const Mark& m : marks)
        ASSERT_EQ(pwrite(fd, m.bytes.data(), m.bytes.size(), m.at),
                  static_cast<ssize_t>(m.bytes.size()));
    ASSERT_EQ(close(fd), 0);

    auto read = [](int from, off_t at, size_t length) {
        std::string bytes(length, '\0');
        ssize_t n = pread(from, &bytes[0], length, at);
        bytes.resize(n > 0 ? static_cast<size_t>(n) : 0);
        return bytes;
    };
    const KernelCalls noKernelCopy = {[](int, int, size_t) -> ssize_t {
                                          errno = ENOSYS;
                                          return -1;
                                      },
                                      KernelRenameNoReplace};
    for (bool kernel : {true, false}) {
        SCOPED_TRACE(kernel ? "kernel copy" : "buffered copy");
        std::unique_ptr<ScopedKernelCalls> buffered;
        if (!kernel)
            buffered.reset(new ScopedKernelCalls(noKernelCopy));
        ClearScreen(Black);
        Outcome out = RunRecorded([&] { return CopyFile(dir / "copy", dir / "source"); });
        EXPECT_EQ(out.result, 1);
        EXPECT_TRUE(ShowedMessages(out, {}));
        EXPECT_EQ(Segments(), 20);

        struct stat st;
        ASSERT_EQ(stat((dir / "copy").c_str(), &st), 0);
        EXPECT_EQ(st.st_size, size);
        struct stat from;
        ASSERT_EQ(stat((dir / "source").c_str(), &from), 0);
        EXPECT_LE(st.st_blocks * 512, from.st_blocks * 512 + 64 * 1024);
        int copy = open((dir / "copy").c_str(), O_RDONLY);
        ASSERT_GE(copy, 0);
        for (const Mark& m : marks)
            EXPECT_TRUE(read(copy, m.at, m.bytes.size()) == m.bytes) << "mark at " << m.at;
        for (off_t at : holes)
            EXPECT_EQ(read(copy, at, 4096), std::string(4096, '\0')) << "hole at " << at;
        EXPECT_EQ(read(copy, size, 1), ""); // nothing past the end
        close(copy);
        unlink((dir / "copy").c_str());
    }
}

} // namespace
