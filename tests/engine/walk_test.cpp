// The one tree walk under every job on a tree: what it asks its visitor, in
// what order, and how a visitor skips, stops or fails it.

#include "engine/walk.h"

#include "support/chain.h"
#include "support/child.h"
#include "support/scratch_dir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int Flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

// Says each call as a line; visits enter every directory unless told
// otherwise, and end at the name given.
class Recorder : public TreeVisitor {
  public:
    Next Entered(Levels& levels, const WalkEntry* from) override {
        calls.push_back("entered " + LevelPath(levels, levels.size()) + (from ? "" : " (top)"));
        return Next::Go;
    }
    Next Visit(Levels& levels, const WalkEntry& entry) override {
        calls.push_back("visit " + PathBelow(levels, entry.listed));
        if (meanwhile)
            meanwhile(levels, entry);
        if (entry.name == endAt) {
            failure = Fail(FailureKind::Walk, entry.name);
            return Next::End;
        }
        if (entry.name == skip || entry.statusError != 0 || !S_ISDIR(entry.st.st_mode))
            return Next::Go;
        return Next::Enter;
    }
    Next NotEntered(Levels& levels, const WalkEntry& entry, int error) override {
        calls.push_back("not entered " + PathBelow(levels, entry.name) + ": " + strerror(error));
        return Next::Go;
    }
    Next Left(Levels& levels, Level& left, int) override {
        calls.push_back("left " + PathBelow(levels, left.name) + (left.fd ? "" : " (closed)"));
        return Next::Go;
    }
    Next LostWayUp(const std::string& path, int error) override {
        calls.push_back("lost " + path + ": " + strerror(error));
        failure = WalkFailure(path, error);
        return Next::End;
    }

    std::vector<std::string> calls;
    std::string skip, endAt;
    std::function<void(Levels&, const WalkEntry&)> meanwhile;
};

TEST(WalkTree, VisitsDepthFirstAndSkipsOrStopsWhereTheVisitorSays) {
    ScratchDir dir;
    dir.Dir("t/a/deep");
    dir.Dir("t/skipped/inside");
    dir.File("t/a/x");
    dir.File("t/b");
    Fd base(open(dir.Path().c_str(), O_PATH | O_DIRECTORY));
    Recorder all;
    all.skip = "skipped";
    EXPECT_FALSE(Failed(WalkTree({base.get(), "t", Flags, true, "here"}, all, Observer())));
    EXPECT_EQ(all.calls, (std::vector<std::string>{"entered t (top)", "visit t/a/", "entered t/a",
                                                   "visit t/a/deep/", "entered t/a/deep",
                                                   "left t/a/deep", "visit t/a/x", "left t/a",
                                                   "visit t/skipped/", "visit t/b", "left t"}));

    Recorder ended;
    ended.endAt = "x";
    Failure failure = WalkTree({base.get(), "t", Flags, true, "here"}, ended, Observer());
    EXPECT_EQ(failure.path, "x");
    EXPECT_EQ(ended.calls.back(), "visit t/a/x");

    Observer stop;
    int questions = 0;
    stop.goOn = [&] { return ++questions < 3; };
    Recorder stopped;
    failure = WalkTree({base.get(), "t", Flags, true, "here"}, stopped, stop);
    EXPECT_EQ(failure.kind, FailureKind::Stopped);
    EXPECT_EQ(failure.path, "here");
    EXPECT_EQ(stopped.calls.back(), "left t/a/deep"); // asked a third time before t/a/x
}

// A directory that goes between its listing and its entering is not
// entered; one whose way back up is gone ends the walk there.
TEST(WalkTree, TellsWhatCannotBeEnteredOrClimbedBackTo) {
    ScratchDir dir;
    dir.Dir("t/gone");
    dir.Dir("t/kept");
    Fd base(open(dir.Path().c_str(), O_PATH | O_DIRECTORY));
    Recorder down;
    down.meanwhile = [&](Levels&, const WalkEntry& entry) {
        if (entry.name == "gone")
            rmdir((dir / "t/gone").c_str());
    };
    EXPECT_FALSE(Failed(WalkTree({base.get(), "t", Flags, true, ""}, down, Observer())));
    EXPECT_EQ(down.calls, (std::vector<std::string>{"entered t (top)", "visit t/gone/",
                                                    "not entered t/gone: No such file or directory",
                                                    "visit t/kept/", "entered t/kept",
                                                    "left t/kept", "left t"}));

    // Deeper than the descriptors kept open: the levels above are opened
    // again by their names on the way up, and one moved meanwhile is lost.
    MakeChain(dir / "t/kept", 40, "d");
    Recorder up;
    up.meanwhile = [&](Levels& levels, const WalkEntry& entry) {
        if (entry.name != "leaf")
            return;
        std::string upper = dir / "t/kept/d/d/d/d/d/d/d";
        rename((upper + "/d").c_str(), (dir / "elsewhere").c_str());
        rename(upper.c_str(), (dir / "moved").c_str());
        EXPECT_GT(levels.size(), OpenLevels);
    };
    Failure failure = WalkTree({base.get(), "t", Flags, true, ""}, up, Observer());
    EXPECT_EQ(failure.kind, FailureKind::Walk);
    EXPECT_EQ(failure.error, ENOENT);
    EXPECT_EQ(up.calls.back().compare(0, 5, "lost "), 0) << up.calls.back();
}

// However deep the tree, the walk holds only a few dozen descriptors.
TEST(WalkTree, WalksThousandsOfLevelsOnAFewDescriptors) {
    ScratchDir dir;
    dir.Dir("t");
    MakeChain(dir / "t", 5000, "d");
    EXPECT_TRUE(InChild(
        [&] {
            Fd base(open(dir.Path().c_str(), O_PATH | O_DIRECTORY));
            Recorder deep;
            Failure failure = WalkTree({base.get(), "t", Flags, true, ""}, deep, Observer());
            int entered = 0;
            for (const std::string& call : deep.calls)
                entered += call.compare(0, 8, "entered ") == 0;
            return Expect(!Failed(failure), failure.path) &&
                   Expect(entered == 5001, std::to_string(entered) + " entered");
        },
        256, false));
}

} // namespace
