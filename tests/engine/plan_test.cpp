// The plan of a copy: what it counts, what it refuses and in what order,
// and that the copy's walks are not repeated: it counts what the copy
// writes, ends on every tree, and stops when asked.

#include "engine/plan.h"

#include "engine/copy.h"
#include "fs/kernel.h"

#include "support/kernel_calls.h"
#include "support/scratch_dir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

namespace {

unsigned long long Needed(const ScratchDir& dir, const std::string& name, unsigned long long unit,
                          const Observer& observer = Observer()) {
    int from = open(dir.Path().c_str(), O_RDONLY | O_DIRECTORY);
    struct stat st;
    EXPECT_EQ(fstatat(from, name.c_str(), &st, 0), 0) << name;
    SpaceNeed need = NeededSpace(from, name, st, unit, observer);
    close(from);
    return need.stopped ? ~0ull : need.bytes;
}

TEST(NeededSpace, CountsWhatTheCopyWritesAndEndsOnLoops) {
    ScratchDir dir;
    dir.Dir("tree/a/b");
    dir.File("tree/a/b/x", std::string(5000, 'x'));
    dir.File("tree/y", "y");
    dir.File("outside", std::string(100, 'o'));
    dir.Link("../outside", "tree/to-file");    // copied as what it names
    dir.Link("..", "tree/a/back");             // leads back to tree: not followed
    dir.Link("nowhere", "tree/dangling");      // the copy reports it
    mkfifo((dir / "tree/fifo").c_str(), 0644); // made anew: no data
    EXPECT_EQ(Needed(dir, "tree", 4096), 8192u + 4096 + 4096);
    EXPECT_EQ(Needed(dir, "tree", 1), 5000u + 1 + 100);
    EXPECT_EQ(Needed(dir, "outside", 512), 512u);

    Observer stop;
    int asked = 0;
    stop.goOn = [&] { return ++asked < 3; };
    EXPECT_EQ(Needed(dir, "tree", 4096, stop), ~0ull);
    EXPECT_EQ(asked, 3);
}

} // namespace

namespace {

// A tree with a hole, links and a FIFO: what a copy of it and of a file beside
// it writes, counted once for the whole job.
TEST(PlanCopy, AddsUpTheWholeJobOnce) {
    ScratchDir dir;
    dir.Dir("to");
    dir.Dir("tree/sub");
    dir.File("tree/sub/a", std::string(5000, 'a'));
    dir.File("f", "ff");
    dir.File("outside", std::string(100, 'o'));
    dir.Link("../outside", "tree/to-file");
    dir.Link("..", "tree/sub/back");
    mkfifo((dir / "tree/fifo").c_str(), 0644);
    int fd = open((dir / "tree/holes").c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_EQ(ftruncate(fd, 1 << 20), 0);
    close(fd);
    struct statvfs fs;
    ASSERT_EQ(statvfs((dir / "to").c_str(), &fs), 0);
    unsigned long long unit = fs.f_frsize;
    auto rounded = [&](unsigned long long n) { return (n + unit - 1) / unit * unit; };
    int told = 0;
    Observer observer;
    observer.planned = [&](unsigned long long files, unsigned long long bytes) {
        told++;
        EXPECT_EQ(files, 4u);
        EXPECT_EQ(bytes, 5000u + 100 + (1u << 20) + 2);
    };
    CopyPlan plan;
    Failure failure =
        PlanCopy(dir / "to", dir.Path(), {"tree/", "f"}, CopyOptions(), observer, plan);
    EXPECT_FALSE(Failed(failure)) << failure.path;
    EXPECT_EQ(told, 1);
    EXPECT_EQ(plan.files, 4u);
    EXPECT_EQ(plan.needed, rounded(5000) + rounded(100) + rounded(1 << 20) + rounded(2));
}

unsigned long long FreeBlocks;
int StatusWithFree(int fd, struct statvfs* st) {
    int result = KernelFileSystemStatus(fd, st);
    st->f_bavail = st->f_bfree = FreeBlocks;
    return result;
}
long AsFat(int) {
    return MSDOS_SUPER_MAGIC;
}

// Each refusal, met in the order a person would: a taken name first, then
// what FAT cannot hold, then the room, then a copy into itself.
TEST(PlanCopy, RefusesInOrder) {
    ScratchDir dir;
    dir.Dir("to/taken");
    dir.Dir("tree/inner");
    dir.File("tree/inner/big", std::string(64 * 1024, 'b'));
    dir.File("taken", "t");
    dir.File("a:b", "x");
    struct Case {
        const char* what;
        std::string into;
        std::vector<std::string> names;
        bool fat;
        unsigned long long freeBlocks;
        FailureKind expected;
    } cases[] = {
        {"a taken name before FAT and room",
         dir / "to",
         {"a:b", "taken"},
         true,
         0,
         FailureKind::Exists},
        {"FAT before room", dir / "to", {"tree/", "a:b"}, true, 0, FailureKind::NameNotForFat},
        {"room before a copy into itself",
         dir / "tree/inner",
         {"tree/"},
         false,
         0,
         FailureKind::NoSpace},
        {"a copy into itself",
         dir / "tree/inner",
         {"tree/"},
         false,
         1000000,
         FailureKind::IntoItself},
        {"nothing", dir / "to", {"tree/", "a:b"}, false, 1000000, FailureKind::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FreeBlocks = c.freeBlocks;
        KernelCalls calls = {};
        calls.fileSystemStatus = StatusWithFree;
        if (c.fat)
            calls.fileSystemType = AsFat;
        ScopedKernelCalls seam(calls);
        CopyPlan plan;
        Failure failure = PlanCopy(c.into, dir.Path(), c.names, CopyOptions(), Observer(), plan);
        EXPECT_EQ(static_cast<int>(failure.kind), static_cast<int>(c.expected)) << failure.path;
    }
}

std::map<std::string, int> Listings;
DIR* CountedListing(int fd) {
    Listings[PathOf(fd)]++;
    return KernelOpenDirectoryStream(fd);
}

// The plan's walk and the copy's are the only ones: each source directory is
// listed twice at most, for one entry, on FAT and in a batch.
TEST(PlanCopy, EachSourceDirectoryIsListedTwiceAtMost) {
    ScratchDir dir;
    dir.Dir("a/b/c");
    dir.File("a/b/c/x", "x");
    dir.Dir("d/e");
    struct Case {
        const char* what;
        bool fat;
        std::vector<std::string> names;
    } cases[] = {
        {"one entry", false, {"a/"}},
        {"on FAT", true, {"a/"}},
        {"a batch of two", false, {"a/", "d/"}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string into = dir / ("to" + std::to_string(n++));
        ASSERT_EQ(mkdir(into.c_str(), 0755), 0);
        KernelCalls calls = {};
        calls.openDirectoryStream = CountedListing;
        if (c.fat)
            calls.fileSystemType = AsFat;
        ScopedKernelCalls seam(calls);
        Listings.clear();
        if (c.names.size() == 1) {
            EXPECT_FALSE(Failed(CopyTree(into, dir.Path(), c.names[0], Observer())));
        } else {
            CopyPlan plan;
            ASSERT_FALSE(
                Failed(PlanCopy(into, dir.Path(), c.names, CopyOptions(), Observer(), plan)));
            for (const std::string& name : c.names)
                EXPECT_FALSE(Failed(CopyPlanned(into, dir.Path(), name, Observer())));
        }
        int sources = 0;
        for (const auto& [path, count] : Listings) {
            if (path.compare(0, dir.Path().size() + 3, dir / "to") == 0)
                continue; // the copy's own directories, and the journal's
            sources++;
            EXPECT_LE(count, 2) << path;
        }
        EXPECT_EQ(sources, c.names.size() == 1 ? 3 : 5);
    }
}

} // namespace
