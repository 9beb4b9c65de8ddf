// The walk that finds what a copy needs: it counts what the copy writes, ends
// on every tree, and stops when asked.

#include "engine/space.h"

#include "support/scratch_dir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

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
