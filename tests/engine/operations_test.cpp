// The engine on its own: what it tells its observer, what it returns, and
// that a "stop" answer stops it. No SDL is linked into this program.

#include "engine/copy.h"
#include "engine/move.h"
#include "engine/remove.h"
#include "fs/listing.h"

#include "support/scratch_dir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <string>
#include <vector>

namespace {

// Everything an operation told its observer, in order; goOn answers yes
// until the given number of questions was asked.
struct Recorder {
    std::vector<std::string> events;
    long long bytes = 0;
    int questions = 0;
    int stopAfter = -1; // never
    Observer observer;

    Recorder() {
        observer.fileStarted = [this](const std::string& source, off_t size) {
            events.push_back(source + " " + std::to_string(size));
        };
        observer.bytesDone = [this](size_t n) { bytes += static_cast<long long>(n); };
        observer.goOn = [this] { return stopAfter < 0 || ++questions <= stopAfter; };
    }
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;
};

std::string Described(const Failure& f) {
    return std::to_string(static_cast<int>(f.kind)) + " " + f.path + " | " + f.otherPath;
}

TEST(CopyTree, CopiesATreeAndReportsEachFileAndItsBytes) {
    ScratchDir dir;
    dir.Dir("from/tree/sub");
    dir.Dir("to");
    dir.File("from/tree/a", "aaaa");
    dir.File("from/tree/sub/b", std::string(3 * BlockSize + 5, 'b'));
    dir.File("from/tree/empty");
    Recorder rec;
    Failure failure = CopyTree(dir / "to", dir / "from", "tree/", rec.observer);
    EXPECT_FALSE(Failed(failure)) << Described(failure);
    EXPECT_EQ(ReadFile(dir / "to/tree/a"), "aaaa");
    EXPECT_EQ(ReadFile(dir / "to/tree/sub/b"), std::string(3 * BlockSize + 5, 'b'));
    EXPECT_TRUE(Exists(dir / "to/tree/empty"));
    // Subdirectories before files, each group in byte order.
    EXPECT_EQ(rec.events, (std::vector<std::string>{
                              dir / "from/tree//sub//b " + std::to_string(3 * BlockSize + 5),
                              dir / "from/tree//a 4", dir / "from/tree//empty 0"}));
    EXPECT_EQ(rec.bytes, static_cast<long long>(3 * BlockSize + 5 + 4));
}

TEST(CopyTree, ReturnsEachFailureWithItsPathsAndCopiesNothingMore) {
    ScratchDir dir;
    dir.Dir("from/tree/inner");
    dir.Dir("to/taken");
    dir.File("from/file", "x");
    dir.File("from/taken", "x");
    ASSERT_EQ(mkfifo((dir / "from/pipe").c_str(), 0644), 0);
    dir.Link("missing", "from/dangling");
    struct Case {
        const char* what;
        std::string into, from, name;
        Failure expected;
    } cases[] = {
        {"existing target", dir / "to", dir / "from", "taken",
         Fail(FailureKind::Exists, dir / "to/taken")},
        {"a FIFO", dir / "to", dir / "from", "pipe",
         Fail(FailureKind::UnknownType, dir / "from/pipe")},
        {"a dangling link", dir / "to", dir / "from", "dangling",
         Fail(FailureKind::Status, dir / "from/dangling")},
        {"into itself", dir / "from/tree/inner", dir / "from", "tree/",
         Fail(FailureKind::IntoItself, dir / "from/tree/", dir / "from/tree/inner")},
        {"a path too long", dir / "to", dir / "from", std::string(PathMax, 'n'),
         Fail(FailureKind::PathTooLong, dir / "to", std::string(PathMax, 'n'))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Recorder rec;
        Failure failure = CopyTree(c.into, c.from, c.name, rec.observer);
        EXPECT_EQ(Described(failure), Described(c.expected));
        EXPECT_TRUE(rec.events.empty());
    }
    Recorder rec;
    EXPECT_EQ(CopyTree(dir / "to", dir / "from", "dangling", rec.observer).error, ENOENT);
    EXPECT_FALSE(Exists(dir / "to/pipe"));
    EXPECT_FALSE(Exists(dir / "from/tree/inner/tree"));
}

TEST(CopyTree, StopsWhenTheObserverSaysSo) {
    ScratchDir dir;
    dir.Dir("from/tree");
    dir.Dir("to");
    dir.File("from/tree/big", std::string(4 * BlockSize, 'x'));
    dir.File("from/tree/small", "s");
    Recorder rec;
    rec.stopAfter = 2; // yes to the tree and to the big file, no after its first block
    Failure failure = CopyTree(dir / "to", dir / "from", "tree/", rec.observer);
    EXPECT_EQ(failure.kind, FailureKind::Stopped);
    EXPECT_EQ(rec.bytes, static_cast<long long>(BlockSize));
    EXPECT_EQ(rec.events.size(), 1u);
    EXPECT_FALSE(Exists(dir / "to/tree/small"));
}

TEST(RemoveTree, RemovesATreeAndStopsAtWhatItCannotRemove) {
    ScratchDir dir;
    dir.Dir("tree/sub");
    dir.File("tree/sub/a");
    dir.Link("/", "tree/root-link");
    Failure failure = RemoveTree(dir.Path(), "tree/", Observer());
    EXPECT_FALSE(Failed(failure)) << Described(failure);
    EXPECT_FALSE(Exists(dir / "tree"));

    dir.Dir("odd");
    ASSERT_EQ(mkfifo((dir / "odd/pipe").c_str(), 0644), 0);
    EXPECT_EQ(Described(RemoveTree(dir.Path(), "odd/", Observer())),
              Described(Fail(FailureKind::UnknownType, dir / "odd//pipe")));
    EXPECT_TRUE(Exists(dir / "odd/pipe"));

    Recorder rec;
    rec.stopAfter = 0;
    dir.File("kept");
    EXPECT_EQ(RemoveTree(dir.Path(), "kept", rec.observer).kind, FailureKind::Stopped);
    EXPECT_TRUE(Exists(dir / "kept"));
}

TEST(MoveTree, MovesOrReturnsWhyNot) {
    ScratchDir dir;
    dir.Dir("a");
    dir.Dir("b");
    dir.File("a/file", "data");
    dir.File("a/taken", "mine");
    dir.File("b/taken", "theirs");
    EXPECT_FALSE(Failed(MoveTree(dir / "b", dir / "a", "file")));
    EXPECT_EQ(ReadFile(dir / "b/file"), "data");
    EXPECT_EQ(Described(MoveTree(dir / "b", dir / "a", "taken")),
              Described(Fail(FailureKind::Exists, dir / "b/taken")));
    EXPECT_EQ(Described(MoveTree(dir / "b", dir / "a", "gone")),
              Described(Fail(FailureKind::Status, dir / "a/gone")));
    EXPECT_EQ(ReadFile(dir / "a/taken"), "mine");
    EXPECT_EQ(ReadFile(dir / "b/taken"), "theirs");
}

} // namespace
