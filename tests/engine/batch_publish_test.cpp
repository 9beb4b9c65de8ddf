// A batch of copies gives its entries their final names in groups: one
// flush of the file system before a group's renames and one after, then one
// of the directory, once at least a second of copying has passed and at the
// end; its working names are recorded in one write of the journal. What a
// stop or a failure leaves, and what a kill leaves, are the same as for one
// entry: each final name absent or complete.

#include "engine/copy.h"
#include "engine/journal.h"
#include "engine/move.h"
#include "engine/plan.h"
#include "engine/publish.h"

#include "fs/kernel.h"
#include "fs/paths.h"
#include "fs/small_file.h"

#include "support/kernel_calls.h"
#include "support/scratch_dir.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

std::vector<std::string> Calls;
uint64_t Now; // the scripted clock, in milliseconds

// Watches the calls of a copy: the bytes written (once a file), the
// journal's writes, the flushes and the renames, in order.
KernelCalls Watching() {
    KernelCalls calls = {};
    calls.copyRange = [](int in, int out, size_t length) {
        ssize_t n = KernelCopyRange(in, out, length);
        if (n > 0) {
            std::string write = "write " + PathOf(out).substr(PathOf(out).rfind('/') + 1);
            if (Calls.empty() || Calls.back() != write)
                Calls.push_back(write);
        }
        return n;
    };
    calls.renameNoReplace = [](const char* from, const char* to) {
        if (!InJournalFolder(to))
            Calls.push_back(std::string("rename ") + (strrchr(to, '/') + 1));
        return KernelRenameNoReplace(from, to);
    };
    calls.flushFileData = [](int fd) {
        if (IsJournal(fd))
            Calls.push_back("journal");
        return KernelFlushFileData(fd);
    };
    calls.flushFileSystem = [](int fd) {
        if (!InJournalFolder(fd))
            Calls.push_back("flush");
        return KernelFlushFileSystem(fd);
    };
    calls.flushDirectory = [](int fd) {
        if (!InJournalFolder(fd))
            Calls.push_back("flush directory");
        return KernelFlushDirectory(fd);
    };
    calls.clock = [] { return Now; };
    return calls;
}

// The working names of a copy's entries begin with a dot, as nothing else in
// these folders does.
std::vector<std::string> WorkingEntries(const std::string& directory) {
    std::vector<std::string> working;
    for (const std::string& name : NamesIn(directory))
        if (name[0] == '.')
            working.push_back(name);
    return working;
}

// Copies the names from source into destination as the program's batch
// does: planned once, its working names reserved, each entry copied into the
// group, and the group ended. The first failure ends it.
Failure CopyBatch(const std::string& destination, const std::string& source,
                  const std::vector<std::string>& names, const Observer& observer) {
    CopyPlan plan;
    if (Failure refused = PlanCopy(destination, source, names, CopyOptions(), observer, plan);
        Failed(refused))
        return refused;
    PublishGroup group(destination, Grouping::ByTime);
    group.Reserve(plan.copies);
    for (const std::string& name : names)
        if (Failure failure = CopyInto(group, source, name, observer); Failed(failure)) {
            group.End(observer);
            return failure;
        }
    return group.End(observer);
}

// An observer that moves the scripted clock to at when the file named
// starts, so that a group is published once it is complete.
Observer ClockAt(const std::string& name, uint64_t at) {
    Observer observer;
    observer.fileStarted = [name, at](const std::string& source, off_t) {
        if (source.size() >= name.size() &&
            source.compare(source.size() - name.size(), name.size(), name) == 0)
            Now = at;
    };
    return observer;
}

class BatchPublish : public testing::Test {
  protected:
    void SetUp() override {
        Calls.clear();
        Now = 0;
        dir.Dir("to");
        dir.Dir("from");
    }
    std::string From() const { return dir / "from"; }
    std::string To() const { return dir / "to"; }

    ScratchDir dir;
    ScopedKernelCalls seam{Watching()};
};

TEST_F(BatchPublish, ABatchOfThreeIsFlushedOnceBeforeItsRenamesAndOnceAfter) {
    for (const char* name : {"a", "b", "c"})
        dir.File(std::string("from/") + name, PatternBytes(5000, name[0]));
    Failure failure = CopyBatch(To(), From(), {"a", "b", "c"}, Observer());
    ASSERT_FALSE(Failed(failure)) << failure.path;
    ASSERT_EQ(Calls.size(), 11u);
    EXPECT_EQ(Calls[0], "journal");
    for (int i = 0; i < 3; i++) {
        std::string top(1, static_cast<char>('a' + i));
        EXPECT_TRUE(Calls[1 + i].compare(0, 9 + top.size(), "write ." + top + ".p") == 0)
            << Calls[1 + i];
    }
    EXPECT_EQ(std::vector<std::string>(Calls.begin() + 4, Calls.end()),
              (std::vector<std::string>{"flush", "rename a", "rename b", "rename c", "flush",
                                        "flush directory", "journal"}));
    EXPECT_EQ(NamesIn(To()), (std::vector<std::string>{"a", "b", "c"}));
    for (const char* name : {"a", "b", "c"})
        EXPECT_EQ(ReadFile(To() + "/" + name), PatternBytes(5000, name[0]));
    EXPECT_EQ(LeftInJournalFolder(), "");
}

// A second of copying has passed when c is complete: a, b and c are one
// group, d the next, at the end; the journal is written again only to drop
// each group's records.
TEST_F(BatchPublish, ABatchThatTakesLongerThanASecondIsPublishedInGroups) {
    for (const char* name : {"a", "b", "c", "d"})
        dir.File(std::string("from/") + name, name);
    Observer observer = ClockAt("/c", 1000);
    int flushing = 0; // the popup's "writing to the card", once a group
    observer.flushing = [&] { flushing++; };
    Failure failure = CopyBatch(To(), From(), {"a", "b", "c", "d"}, observer);
    ASSERT_FALSE(Failed(failure)) << failure.path;
    EXPECT_EQ(flushing, 2);
    std::vector<std::string> published;
    for (const std::string& call : Calls)
        if (call.compare(0, 6, "write ") != 0)
            published.push_back(call);
    EXPECT_EQ(published,
              (std::vector<std::string>{"journal", "flush", "rename a", "rename b", "rename c",
                                        "flush", "flush directory", "journal", "flush", "rename d",
                                        "flush", "flush directory", "journal"}));
    EXPECT_EQ(NamesIn(To()), (std::vector<std::string>{"a", "b", "c", "d"}));
}

// A single entry keeps its one flush before the rename and one after.
TEST_F(BatchPublish, ASingleEntryIsPublishedAtOnce) {
    dir.File("from/a", "a");
    Failure failure = CopyTree(To(), From(), "a", Observer());
    ASSERT_FALSE(Failed(failure)) << failure.path;
    Calls.erase(Calls.begin() + 1); // its bytes
    EXPECT_EQ(Calls, (std::vector<std::string>{"journal", "flush", "rename a", "flush",
                                               "flush directory", "journal"}));
}

// A stop or a failure in the second group: the first group is published, the
// entries complete since are published before the failure is told, the one
// in progress is removed, and nothing is left under a working name.
TEST_F(BatchPublish, AStopOrAFailureInTheSecondGroupPublishesWhatIsComplete) {
    struct Case {
        const char* what;
        const char* last; // the entry that stops or fails
        FailureKind kind;
    } cases[] = {
        {"stopped in a big file", "big", FailureKind::Stopped},
        {"a failure inside a tree", "tree/", FailureKind::Walk},
    };
    dir.File("from/big", PatternBytes(3 * BlockSize, 7));
    dir.Dir("from/tree/sub");
    dir.File("from/tree/sub/f", "f");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir to;
        for (const char* name : {"a", "b", "c"})
            dir.File(std::string("from/") + name, name);
        unlink((From() + "/tree/z-dangling").c_str());
        Calls.clear();
        Now = 0;
        Observer observer = ClockAt("/b", 1000);
        bool inBig = false;
        int blocks = 0;
        observer.fileStarted = [&, moveClock = observer.fileStarted](const std::string& source,
                                                                     off_t size) {
            moveClock(source, size);
            inBig = source == From() + "/big";
        };
        observer.bytesDone = [&](size_t) { blocks += inBig; };
        observer.goOn = [&] { return blocks < 1 || c.kind != FailureKind::Stopped; };
        if (c.kind == FailureKind::Walk) {
            // made after the plan, so that the copy meets it
            observer.planned = [&](unsigned long long, unsigned long long) {
                dir.Link("../missing", "from/tree/z-dangling");
            };
        }
        Failure failure = CopyBatch(to.Path(), From(), {"a", "b", "c", c.last}, observer);
        EXPECT_EQ(failure.kind, c.kind) << failure.path;
        EXPECT_EQ(NamesIn(to.Path()), (std::vector<std::string>{"a", "b", "c"}));
        for (const char* name : {"a", "b", "c"})
            EXPECT_EQ(ReadFile(to / name), name);
        EXPECT_EQ(WorkingEntries(to.Path()), std::vector<std::string>{});
        EXPECT_EQ(LeftInJournalFolder(), "");
        // a and b were one group, c was published with the failure
        size_t flushes = 0;
        for (const std::string& call : Calls)
            flushes += call == "flush";
        EXPECT_EQ(flushes, 4u);
    }
}

// A move across file systems removes an entry's source only once its copy
// has its final name on the card: after its group is published.
namespace moving {
std::string From;
int SourcesAtRename; // the sources still there when the group's renames ran
} // namespace moving

TEST_F(BatchPublish, AMoveRemovesEachSourceOnlyAfterItsGroupIsPublished) {
    for (const char* name : {"a", "b", "c"})
        dir.File(std::string("from/") + name, name);
    moving::From = From();
    moving::SourcesAtRename = 0;
    KernelCalls calls = Watching();
    // Every rename out of from/ is one across file systems.
    calls.renameNoReplace = [](const char* from, const char* to) {
        if (InJournalFolder(to))
            return KernelRenameNoReplace(from, to);
        if (std::string(from).compare(0, moving::From.size(), moving::From) == 0) {
            errno = EXDEV;
            return -1;
        }
        std::string top = strrchr(to, '/') + 1;
        moving::SourcesAtRename += Exists(moving::From + "/" + top);
        return KernelRenameNoReplace(from, to);
    };
    ScopedKernelCalls across(calls);
    CopyOptions options;
    options.moving = true;
    CopyPlan plan;
    ASSERT_FALSE(Failed(PlanCopy(To(), From(), {"a", "b", "c"}, options, Observer(), plan)));
    PublishGroup group(To(), Grouping::ByTime);
    group.Reserve(plan.copies);
    for (const char* name : {"a", "b", "c"}) {
        Failure failure = MoveInto(group, From(), name, Observer());
        ASSERT_FALSE(Failed(failure)) << failure.path;
        EXPECT_TRUE(Exists(From() + "/" + name)) << "removed before its copy was published";
    }
    Failure failure = group.End(Observer());
    EXPECT_FALSE(Failed(failure)) << failure.path;
    EXPECT_EQ(moving::SourcesAtRename, 3);
    EXPECT_EQ(NamesIn(From()), std::vector<std::string>{});
    EXPECT_EQ(NamesIn(To()), (std::vector<std::string>{"a", "b", "c"}));
}

// A batch whose records would not fit the journal's room is recorded in a
// few writes, each after the group before has been published, so that the
// journal can always be read back at the next start.
namespace room {
size_t Largest, Records, Before;
} // namespace room

TEST(BatchJournal, ABatchTooLargeForOneWriteIsRecordedInAFewAndStaysReadable) {
    ScratchDir dir;
    dir.Dir("from");
    dir.Dir("to");
    std::vector<std::string> names;
    for (int i = 0; i < 2000; i++) {
        names.push_back(std::string(190, 'n') + std::to_string(i));
        dir.File("from/" + names.back());
    }
    room::Largest = room::Records = room::Before = 0;
    KernelCalls calls = {};
    calls.flushFileData = [](int fd) {
        int result = KernelFlushFileData(fd);
        if (IsJournal(fd)) {
            // What was just written is the journal's newest contents.
            std::vector<JournalRecord> records = JournalRecordsNow();
            room::Largest = std::max(room::Largest, JournalText(records).size());
            room::Records += records.size() > room::Before;
            room::Before = records.size();
        }
        return result;
    };
    ScopedKernelCalls seam(calls);
    ASSERT_GT(names.size() * RecordSize(dir / "to", WorkingName(names[0], 0)), JournalRoom);
    Failure failure = CopyBatch(dir / "to", dir / "from", names, Observer());
    ASSERT_FALSE(Failed(failure)) << failure.path;
    EXPECT_EQ(NamesIn(dir / "to").size(), names.size());
    EXPECT_LE(room::Largest, JournalRoom);
    // More than one write of records, and few: the records of a group that
    // has been published are dropped before the next ones are written.
    EXPECT_GE(room::Records, 2u);
    EXPECT_LE(room::Records, 4u);
    EXPECT_EQ(LeftInJournalFolder(), "");
}

// A batch killed at random moments, its groups published every few entries
// (a scripted clock that moves on at every question): each final name is
// absent or complete and equal, and the next start and the same batch of the
// names absent complete it, with no working entry left.
TEST(BatchPowerCut, AKilledBatchLeavesEveryNameAbsentOrComplete) {
    ScratchDir dir;
    dir.Dir("from");
    const int files = 40;
    std::vector<std::string> names;
    for (int i = 0; i < files; i++) {
        std::string name = "f" + std::to_string(i);
        dir.File("from/" + name, PatternBytes(i % 5 == 0 ? BlockSize + 100 * i : 700 + i, i));
        names.push_back(name);
    }
    dir.Dir("from/tree/sub");
    for (int i = 0; i < 30; i++)
        dir.File("from/tree/sub/g" + std::to_string(i), PatternBytes(900 + i, 100 + i));
    names.insert(names.begin() + files / 2, "tree/");
    auto equal = [&](const std::string& into, const std::string& name) {
        if (name == "tree/") {
            for (int i = 0; i < 30; i++)
                if (ReadFile(into + "/tree/sub/g" + std::to_string(i)) !=
                    PatternBytes(900 + i, 100 + i))
                    return false;
            return NamesIn(into + "/tree/sub").size() == 30;
        }
        int i = std::stoi(name.substr(1));
        return ReadFile(into + "/" + name) ==
               PatternBytes(i % 5 == 0 ? BlockSize + 100 * i : 700 + i, i);
    };
    KernelCalls ticking = {};
    static uint64_t ticks;
    ticking.clock = [] { return (ticks += 150); };
    std::mt19937 random(4242);
    int cut = 0, some = 0; // runs killed with some names published and some not
    for (int run = 0; run < 20; run++) {
        SCOPED_TRACE("run " + std::to_string(run));
        std::string into = dir / ("into" + std::to_string(run));
        ASSERT_EQ(mkdir(into.c_str(), 0755), 0);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            SetKernelCalls(ticking);
            ticks = 0;
            Failure failure = CopyBatch(into, dir / "from", names, Observer());
            _exit(Failed(failure) ? 1 : 0);
        }
        std::this_thread::sleep_for(
            std::chrono::microseconds(std::uniform_int_distribution<int>(0, 60000)(random)));
        kill(child, SIGKILL);
        int status;
        waitpid(child, &status, 0);
        EXPECT_TRUE(!WIFEXITED(status) || WEXITSTATUS(status) == 0);

        std::vector<std::string> absent;
        for (const std::string& name : names) {
            if (Exists(into + "/" + EntryName(name)))
                EXPECT_TRUE(equal(into, name)) << name << ": incomplete under its final name";
            else
                absent.push_back(name);
        }
        if (absent.empty())
            continue;
        cut++;
        some += absent.size() < names.size();
        CleanUpJournal(); // as the next start does
        EXPECT_EQ(WorkingEntries(into), std::vector<std::string>{});
        Failure again = CopyBatch(into, dir / "from", absent, Observer());
        EXPECT_FALSE(Failed(again)) << again.path;
        for (const std::string& name : names)
            EXPECT_TRUE(equal(into, name)) << name;
        EXPECT_EQ(NamesIn(into).size(), names.size());
        EXPECT_EQ(LeftInJournalFolder(), "");
    }
    EXPECT_GT(cut, 0) << "no kill came before the batch was done";
    EXPECT_GT(some, 0) << "no kill came between two groups";
}

} // namespace
