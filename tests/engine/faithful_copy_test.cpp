// A copy keeps what cp -r keeps and more: the holes of a sparse file, the
// permission bits less the creation mask, the times; and on FAT it refuses
// what FAT cannot hold before it writes anything. FAT cannot be mounted here,
// so the kernel-call seam plays its part.

#include "engine/copy.h"
#include "fs/kernel.h"

#include "support/described.h"
#include "support/kernel_calls.h"
#include "support/scratch_dir.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

const off_t MiB = off_t{1} << 20;
const off_t GiB = off_t{1} << 30;

// A file with its directories.
void Put(const ScratchDir& dir, const std::string& name, const std::string& contents) {
    size_t slash = name.rfind('/');
    if (slash != std::string::npos)
        dir.Dir(name.substr(0, slash));
    dir.File(name, contents);
}

struct Extent {
    off_t at;
    size_t length;
};

// A file of size bytes with data only in the extents.
void MakeSparse(const std::string& path, off_t size, const std::vector<Extent>& extents) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0) << path;
    ASSERT_EQ(ftruncate(fd, size), 0);
    unsigned seed = 1;
    for (const Extent& e : extents) {
        std::string bytes = PatternBytes(e.length, seed++);
        ASSERT_EQ(pwrite(fd, bytes.data(), bytes.size(), e.at), static_cast<ssize_t>(bytes.size()));
    }
    ASSERT_EQ(close(fd), 0);
}

off_t DiskBytes(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? static_cast<off_t>(st.st_blocks) * 512 : -1;
}

struct stat StatusOf(const std::string& path) {
    struct stat st = {};
    lstat(path.c_str(), &st);
    return st;
}

mode_t ModeOf(const std::string& path) {
    return StatusOf(path).st_mode & 07777;
}

// The ranges the kernel's copies were asked for, as offsets in the source.
std::vector<Extent> Asked;

ssize_t WatchedCopyRange(int in, int out, size_t length) {
    Asked.push_back({lseek(in, 0, SEEK_CUR), length});
    return KernelCopyRange(in, out, length);
}

ssize_t NoCopyRange(int, int, size_t) {
    errno = EXDEV;
    return -1;
}

ssize_t WatchedSendFile(int in, int out, size_t length) {
    Asked.push_back({lseek(in, 0, SEEK_CUR), length});
    return KernelSendFile(in, out, length);
}

ssize_t NoSendFile(int, int, size_t) {
    errno = EINVAL;
    return -1;
}

// The ways a file's bytes are copied, the first that works taken.
enum class Way { CopyRange, SendFile, ReadWrite };

// Data ranges, holes between them and at either end, and a file that is
// nothing but a hole: each copied by each of the kernel's copies and by reads and
// writes, byte for byte, with its holes, the bar filled all the same.
TEST(SparseCopy, CopiesTheDataAndKeepsTheHoles) {
    struct Case {
        const char* what;
        off_t size;
        std::vector<Extent> extents;
    } cases[] = {
        {"data, holes between and at the end",
         32 * MiB,
         {{0, 4096}, {8 * MiB, MiB + 3}, {20 * MiB - 4096, 8192}}},
        {"a hole first and data at the end", 32 * MiB, {{16 * MiB, 4096}, {32 * MiB - 5000, 5000}}},
        {"nothing but a hole", 32 * MiB, {}},
    };
    for (Way way : {Way::CopyRange, Way::SendFile, Way::ReadWrite}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (way == Way::CopyRange  ? ", copy_file_range"
                                                : way == Way::SendFile ? ", sendfile"
                                                                       : ", reads and writes"));
            KernelCalls calls = {};
            calls.copyRange = way == Way::CopyRange ? WatchedCopyRange : NoCopyRange;
            calls.sendFile = way == Way::SendFile ? WatchedSendFile : NoSendFile;
            ScopedKernelCalls seam(calls);
            ScratchDir dir;
            dir.Dir("to");
            MakeSparse(dir / "sparse", c.size, c.extents);
            if (DiskBytes(dir / "sparse") >= c.size)
                GTEST_SKIP() << "this file system keeps no holes";
            Asked.clear();
            off_t done = 0;
            Observer observer;
            observer.bytesDone = [&](size_t n) { done += static_cast<off_t>(n); };
            Failure failure = CopyTree(dir / "to", dir.Path(), "sparse", observer);
            ASSERT_FALSE(Failed(failure)) << Described(failure, ErrorShown::Yes);
            EXPECT_EQ(StatusOf(dir / "to/sparse").st_size, c.size);
            EXPECT_TRUE(ReadFile(dir / "to/sparse") == ReadFile(dir / "sparse"));
            EXPECT_LE(DiskBytes(dir / "to/sparse"), DiskBytes(dir / "sparse") + 64 * 1024);
            EXPECT_EQ(done, c.size);
            // The kernel was asked for data only, in the file system's blocks.
            for (const Extent& a : Asked) {
                bool inside = false;
                for (const Extent& e : c.extents)
                    inside =
                        inside || (a.at >= e.at / 4096 * 4096 &&
                                   a.at + static_cast<off_t>(a.length) <=
                                       (e.at + static_cast<off_t>(e.length) + 4095) / 4096 * 4096);
                EXPECT_TRUE(inside) << a.length << " bytes at " << a.at;
            }
            EXPECT_EQ(!Asked.empty(), way != Way::ReadWrite && !c.extents.empty());
        }
    }
}

// Files, directories and a FIFO under three creation masks: the source's
// permission bits less the mask, never set-id or sticky bits, and a
// directory without write or search rights copied into all the same.
TEST(FaithfulCopy, GivesEachEntryItsSourcesModeLessTheCreationMask) {
    ScratchDir dir;
    const struct {
        const char* name;
        mode_t mode;
    } entries[] = {
        {"tree/closed/inside", 0640}, // made first, as its directory closes then
        {"tree/closed", 0500},        {"tree/open", 0777},     {"tree/program", 0755},
        {"tree/private", 0600},       {"tree/readonly", 0444}, {"tree/setuid", 04755},
        {"tree/pipe", 0620},          {"tree", 01751},
    };
    dir.Dir("tree/closed");
    dir.Dir("tree/open");
    dir.File("tree/closed/inside", "in");
    for (const char* name : {"tree/program", "tree/private", "tree/readonly", "tree/setuid"})
        dir.File(name, name);
    ASSERT_EQ(mkfifo((dir / "tree/pipe").c_str(), 0600), 0);
    for (const auto& e : entries)
        ASSERT_EQ(chmod((dir / e.name).c_str(), e.mode), 0) << e.name;
    mode_t before = umask(0);
    for (mode_t mask : {022, 077, 0}) {
        SCOPED_TRACE(testing::Message() << "umask 0" << std::oct << mask);
        umask(mask);
        std::string into = dir / ("to" + std::to_string(mask));
        ASSERT_EQ(mkdir(into.c_str(), 0755), 0);
        Failure failure = CopyTree(into, dir.Path(), "tree/", Observer());
        EXPECT_FALSE(Failed(failure)) << Described(failure, ErrorShown::Yes);
        for (const auto& e : entries)
            EXPECT_EQ(ModeOf(into + "/" + e.name), e.mode & 0777 & ~mask) << e.name;
        EXPECT_EQ(ReadFile(into + "/tree/closed/inside"), "in");
    }
    umask(before);
}

// Files and directories, the top one too, keep the source's modification
// and access times to the nanosecond, directories though entries were made
// in them after, and the access times as they were before the copy read them.
TEST(FaithfulCopy, KeepsTheTimes) {
    ScratchDir dir;
    dir.Dir("tree/sub/deeper");
    dir.File("tree/sub/deeper/file", "f");
    dir.File("tree/sub/file", "s");
    dir.File("tree/file", "t");
    dir.File("single", "x");
    dir.Dir("to");
    const char* names[] = {"tree/sub/deeper/file",
                           "tree/sub/deeper",
                           "tree/sub/file",
                           "tree/sub",
                           "tree/file",
                           "tree",
                           "single"};
    // 3 February 2001 and after, a second and some nanoseconds apart.
    auto timesOf = [](long n) {
        return std::vector<struct timespec>{{981000000 + n, 111 + n},
                                            {981173106 + n, 123456789 + n}};
    };
    long n = 0;
    for (const char* name : names)
        ASSERT_EQ(utimensat(AT_FDCWD, (dir / name).c_str(), timesOf(n++).data(), 0), 0) << name;
    for (const char* top : {"tree/", "single"}) {
        Failure failure = CopyTree(dir / "to", dir.Path(), top, Observer());
        EXPECT_FALSE(Failed(failure)) << Described(failure, ErrorShown::Yes);
    }
    n = 0;
    for (const char* name : names) {
        std::vector<struct timespec> set = timesOf(n++);
        struct stat to = StatusOf(dir / "to/" + name);
        EXPECT_EQ(to.st_atim.tv_sec, set[0].tv_sec) << name;
        EXPECT_EQ(to.st_atim.tv_nsec, set[0].tv_nsec) << name;
        EXPECT_EQ(to.st_mtim.tv_sec, set[1].tv_sec) << name;
        EXPECT_EQ(to.st_mtim.tv_nsec, set[1].tv_nsec) << name;
    }
}

long Fat(int) {
    return MSDOS_SUPER_MAGIC;
}

// What FAT cannot hold is refused before anything is written, the first of
// it in the copy's order named with why; elsewhere the same trees copy.
TEST(FatCopy, RefusesWhatFatCannotHoldBeforeWritingAnything) {
    struct Case {
        std::string what;
        std::function<void(const ScratchDir&)> make;
        std::string name;
        Failure expected;
    };
    auto big = [](const std::string& name, off_t size) {
        return [=](const ScratchDir& d) {
            d.Dir("tree");
            MakeSparse(d / name, size, {});
        };
    };
    std::vector<Case> cases = {
        {"a name deep in the tree",
         [](const ScratchDir& d) {
             Put(d, "tree/a/ok", "ok");
             Put(d, "tree/a/deep/x:y", "x");
             Put(d, "tree/z", "z");
         },
         "tree/", Fail(FailureKind::NameNotForFat, "tree/a/deep/x:y")},
        {"the selected entry's name", [](const ScratchDir& d) { Put(d, "what?", "w"); }, "what?",
         Fail(FailureKind::NameNotForFat, "what?")},
        {"names that differ only in case",
         [](const ScratchDir& d) {
             Put(d, "tree/Photo.jpg", "1");
             Put(d, "tree/photo.JPG", "2");
         },
         "tree/", Fail(FailureKind::CaseClashOnFat, "tree/photo.JPG", "Photo.jpg")},
        {"a directory and a file",
         [](const ScratchDir& d) {
             d.Dir("tree/Music");
             Put(d, "tree/music", "m");
         },
         "tree/", Fail(FailureKind::CaseClashOnFat, "tree/music", "Music")},
        {"the first in the copy's order",
         [](const ScratchDir& d) {
             Put(d, "tree/B", "B");
             Put(d, "tree/b", "b");
             Put(d, "tree/a/x|y", "x"); // a directory's contents come before files
         },
         "tree/", Fail(FailureKind::NameNotForFat, "tree/a/x|y")},
        {"a file of 4 GiB in a tree", big("tree/film", 4 * GiB), "tree/",
         Fail(FailureKind::TooLargeForFat, "tree/film")},
        {"a selected file of 4 GiB", big("film", 4 * GiB), "film",
         Fail(FailureKind::TooLargeForFat, "film")},
    };
    for (char c : std::string("\"*:<>?\\|\x01\x1f"))
        cases.push_back({std::string("the character ") + std::to_string(c),
                         [c](const ScratchDir& d) {
                             Put(d, "tree/ok", "ok");
                             Put(d, std::string("tree/a") + c + "b", "x");
                         },
                         "tree/",
                         Fail(FailureKind::NameNotForFat, std::string("tree/a") + c + "b")});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir;
        dir.Dir("to");
        dir.Dir("elsewhere");
        c.make(dir);
        bool wrote = false;
        Observer observer;
        observer.fileStarted = [&](const std::string&, off_t) { wrote = true; };
        {
            KernelCalls calls = {};
            calls.fileSystemType = Fat;
            ScopedKernelCalls seam(calls);
            Failure failure = CopyTree(dir / "to", dir.Path(), c.name, observer);
            EXPECT_EQ(Described(failure, ErrorShown::Yes), Described(c.expected, ErrorShown::Yes));
        }
        EXPECT_FALSE(wrote);
        EXPECT_EQ(NamesIn(dir / "to"), std::vector<std::string>{});
        Failure failure = CopyTree(dir / "elsewhere", dir.Path(), c.name, Observer());
        EXPECT_FALSE(Failed(failure)) << Described(failure, ErrorShown::Yes);
    }

    // Just under 4 GiB fits.
    ScratchDir dir;
    dir.Dir("to");
    MakeSparse(dir / "largest", 4 * GiB - 1, {{4 * GiB - 4096, 4095}});
    KernelCalls calls = {};
    calls.fileSystemType = Fat;
    ScopedKernelCalls seam(calls);
    Failure failure = CopyTree(dir / "to", dir.Path(), "largest", Observer());
    EXPECT_FALSE(Failed(failure)) << Described(failure, ErrorShown::Yes);
    EXPECT_EQ(StatusOf(dir / "to/largest").st_size, 4 * GiB - 1);
}

int Refuse(int errorNumber) {
    errno = errorNumber;
    return -1;
}

// Without permission bits (EPERM from fchmod) the copy goes on; any other
// failure to set a mode, and a special file that cannot be made, end it
// inside the tree with nothing left.
TEST(FatCopy, GoesOnWithoutPermissionBitsButNotWithoutASpecialFile) {
    struct Case {
        const char* what;
        KernelCalls calls;
        Failure expected;
    };
    KernelCalls noBits = {}, failingMode = {}, noNodes = {};
    noBits.changeMode = [](int, mode_t) { return Refuse(EPERM); };
    failingMode.changeMode = [](int, mode_t) { return Refuse(EIO); };
    noNodes.makeNode = [](int, const char*, mode_t, dev_t) { return Refuse(EPERM); };
    const Case cases[] = {
        {"no permission bits", noBits, Failure()},
        {"a mode that cannot be set", failingMode, Fail(FailureKind::Walk, "tree/sub", "", EIO)},
        {"no special files", noNodes, Fail(FailureKind::Walk, "tree/pipe", "", EPERM)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir;
        dir.Dir("to");
        Put(dir, "tree/sub/file", "f");
        ASSERT_EQ(mkfifo((dir / "tree/pipe").c_str(), 0644), 0);
        KernelCalls calls = c.calls;
        calls.fileSystemType = Fat;
        ScopedKernelCalls seam(calls);
        Failure failure = CopyTree(dir / "to", dir.Path(), "tree/", Observer());
        EXPECT_EQ(Described(failure, ErrorShown::Yes), Described(c.expected, ErrorShown::Yes));
        if (Failed(c.expected))
            EXPECT_EQ(NamesIn(dir / "to"), std::vector<std::string>{});
        else
            EXPECT_EQ(ReadFile(dir / "to/tree/sub/file"), "f");
    }
}

} // namespace
