// An update copies onto names the target has: it walks folders present in
// both, copies what is missing, replaces only files that are not the same
// and not newer in the target, deletes nothing, and refuses a name taken by
// another type before it writes anything.

#include "engine/update.h"

#include "engine/journal.h"
#include "fs/kernel.h"
#include "fs/small_file.h"

#include "support/described.h"
#include "support/kernel_calls.h"
#include "support/scratch_dir.h"
#include "support/tmpfs.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/magic.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

// Gives path the modification time seconds (and nanoseconds) since the epoch.
void SetTime(const std::string& path, time_t seconds, long nanoseconds = 0) {
    struct timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

struct timespec TimeOf(const std::string& path) {
    struct stat st = {};
    lstat(path.c_str(), &st);
    return st.st_mtim;
}

// Whether a name in the folder (or below it) is one of the copy's working names.
bool HoldsWorkingNames(const std::string& folder) {
    for (const std::string& name : NamesIn(folder)) {
        if (name.find(".partial-") != std::string::npos)
            return true;
        struct stat st;
        if (lstat((folder + "/" + name).c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
            HoldsWorkingNames(folder + "/" + name))
            return true;
    }
    return false;
}

// How many old files moved aside the folder and those below it hold.
int AsideUnder(const std::string& folder) {
    int count = 0;
    for (const std::string& name : NamesIn(folder)) {
        count += name.find(".aside-") != std::string::npos;
        struct stat st;
        if (lstat((folder + "/" + name).c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            count += AsideUnder(folder + "/" + name);
    }
    return count;
}

// How many old files moved aside this process holds open with their names
// gone.
int AsideHeld() {
    const std::string gone = " (deleted)";
    int count = 0;
    for (const std::string& fd : NamesIn("/proc/self/fd")) {
        std::string path = PathOf(std::stoi(fd));
        count += path.find(".aside-") != std::string::npos && path.size() > gone.size() &&
                 path.compare(path.size() - gone.size(), gone.size(), gone) == 0;
    }
    return count;
}

// ", N aside" and ", N held" for such old files under folder, where there are.
std::string AsideNow(const std::string& folder) {
    std::string now;
    if (int aside = AsideUnder(folder))
        now += ", " + std::to_string(aside) + " aside";
    if (int held = AsideHeld())
        now += ", " + std::to_string(held) + " held";
    return now;
}

constexpr time_t Old = 1600000000, Now = 1700000000;

// The journal's records of entries in folder or below it. Other tests leave
// records of folders out of reach, which the journal keeps.
int RecordsUnder(const std::string& folder) {
    int count = 0;
    for (const JournalRecord& record : JournalRecordsNow())
        count += record.directory.compare(0, folder.size(), folder) == 0;
    return count;
}

// The source: a folder with a new, an equal, an older-in-target and a
// newer-in-target file, and a nested folder with an older file and a new
// folder; beside it a file older in the target and one the target lacks. The
// target has what a copy made earlier, changed since, and an extra file.
void MakeBackup(const ScratchDir& dir) {
    dir.Dir("src/saves/sub/fresh");
    dir.Dir("to/saves/sub");
    dir.File("src/saves/new.txt", "new");
    dir.File("src/saves/same.txt", "same");
    dir.File("to/saves/same.txt", "same");
    dir.File("src/saves/older.txt", "changed in the source");
    dir.File("to/saves/older.txt", "old");
    dir.File("src/saves/newer.txt", "the source's");
    dir.File("to/saves/newer.txt", "changed in the backup");
    dir.File("src/saves/sub/deep.txt", "deep, changed");
    dir.File("to/saves/sub/deep.txt", "deep");
    dir.File("src/saves/sub/fresh/f", "fresh");
    dir.File("to/saves/extra.txt", "only in the backup");
    dir.File("src/top.txt", "top, changed");
    dir.File("to/top.txt", "top, too");
    dir.File("src/alone.txt", "alone");
    for (const char* name : {"same.txt", "older.txt", "sub/deep.txt", "new.txt", "sub/fresh/f"})
        SetTime(dir / "src/saves/" + name, Now);
    SetTime(dir / "to/saves/same.txt", Now);
    SetTime(dir / "to/saves/older.txt", Old);
    SetTime(dir / "to/saves/sub/deep.txt", Old);
    SetTime(dir / "src/saves/newer.txt", Old);
    SetTime(dir / "to/saves/newer.txt", Now);
    SetTime(dir / "src/top.txt", Now);
    SetTime(dir / "to/top.txt", Now - 1);
}

TEST(Update, CopiesWhatIsMissingAndReplacesOnlyWhatIsOlder) {
    ScratchDir dir;
    MakeBackup(dir);
    unsigned long long plannedFiles = 0, plannedBytes = 0;
    Observer observer;
    observer.planned = [&](unsigned long long files, unsigned long long bytes) {
        plannedFiles = files;
        plannedBytes = bytes;
    };
    UpdateCounts counts;
    Failure failure =
        UpdateTree(dir / "to", dir / "src", {"saves/", "top.txt", "alone.txt"}, observer, counts);
    ASSERT_FALSE(Failed(failure)) << Described(failure);

    // Planned: what it writes, at full size.
    EXPECT_EQ(plannedFiles, 6u);
    EXPECT_EQ(plannedBytes,
              std::string("newchanged in the sourcedeep, changedfreshtop, changedalone").size());
    EXPECT_EQ(counts.updated, 3u);
    EXPECT_EQ(counts.added, 3u);
    EXPECT_EQ(counts.same, 1u);
    EXPECT_EQ(counts.kept, 1u);
    for (const char* name : {"saves/new.txt", "saves/same.txt", "saves/older.txt",
                             "saves/sub/deep.txt", "saves/sub/fresh/f", "top.txt", "alone.txt"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(ReadFile(dir / "to/" + name), ReadFile(dir / "src/" + name));
        EXPECT_EQ(TimeOf(dir / "to/" + name).tv_sec, TimeOf(dir / "src/" + name).tv_sec);
    }
    EXPECT_EQ(ReadFile(dir / "to/saves/newer.txt"), "changed in the backup");
    EXPECT_EQ(ReadFile(dir / "to/saves/extra.txt"), "only in the backup");
    EXPECT_EQ(NamesIn(dir / "to/saves"),
              (std::vector<std::string>{"extra.txt", "new.txt", "newer.txt", "older.txt",
                                        "same.txt", "sub"}));
    EXPECT_FALSE(HoldsWorkingNames(dir / "to"));

    // Again: everything is the same now, but the file newer in the backup.
    failure = UpdateTree(dir / "to", dir / "src", {"saves/", "top.txt"}, Observer(), counts);
    ASSERT_FALSE(Failed(failure)) << Described(failure);
    EXPECT_EQ(counts.updated + counts.added, 0u);
    EXPECT_EQ(counts.same, 6u);
    EXPECT_EQ(counts.kept, 1u);
}

TEST(Update, ComparesTimesWithinTheTargetsPrecision) {
    const long long fat = TimePrecision(MSDOS_SUPER_MAGIC), fine = TimePrecision(0);
    EXPECT_EQ(fat, 2000000000LL);
    EXPECT_EQ(fine, 1);
    struct Case {
        const char* what;
        off_t sourceSize, targetSize;
        long long later; // nanoseconds the target is later than the source
        long long precision;
        Verdict verdict;
    } cases[] = {
        {"equal", 10, 10, 0, fine, Verdict::Same},
        {"equal, a nanosecond apart", 10, 10, 1, fine, Verdict::Same},
        {"target newer by 2 ns", 10, 10, 2, fine, Verdict::Kept},
        {"target older", 10, 10, -5, fine, Verdict::Replace},
        {"same time, other size", 10, 11, 0, fine, Verdict::Replace},
        {"newer, other size", 10, 11, 1000, fine, Verdict::Kept},
        {"FAT: 2 s later", 10, 10, 2000000000LL, fat, Verdict::Same},
        {"FAT: rounded down by 1.9 s", 10, 10, -1900000000LL, fat, Verdict::Same},
        {"FAT: 2.1 s later", 10, 10, 2100000000LL, fat, Verdict::Kept},
        {"FAT: 3 s earlier", 10, 10, -3000000000LL, fat, Verdict::Replace},
        {"FAT: same time, other size", 10, 12, 0, fat, Verdict::Replace},
        {"years apart", 10, 10, 4000000000000000000LL, fine, Verdict::Kept},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        struct stat source = {}, target = {};
        source.st_size = c.sourceSize;
        target.st_size = c.targetSize;
        source.st_mtim = {Now, 500000000};
        target.st_mtim = {static_cast<time_t>(Now + c.later / 1000000000LL),
                          static_cast<long>(500000000 + c.later % 1000000000LL)};
        if (target.st_mtim.tv_nsec < 0) {
            target.st_mtim.tv_sec--;
            target.st_mtim.tv_nsec += 1000000000LL;
        } else if (target.st_mtim.tv_nsec >= 1000000000LL) {
            target.st_mtim.tv_sec++;
            target.st_mtim.tv_nsec -= 1000000000LL;
        }
        EXPECT_EQ(CompareForUpdate(source, target, c.precision), c.verdict);
    }
}

TEST(Update, RefusesANameTakenByAnotherTypeBeforeWritingAnything) {
    struct Case {
        const char* what;
        const char* name;   // updated
        const char* target; // the entry of another type, below to/
        FailureKind kind;
    } cases[] = {
        {"a folder onto a file", "saves/", "saves", FailureKind::NotAFolder},
        {"a file onto a folder", "top.txt", "top.txt", FailureKind::IsAFolder},
        {"a file onto a link", "top.txt", "top.txt", FailureKind::IsALink},
        {"a folder onto a link", "saves/", "saves", FailureKind::IsALink},
        {"a file onto a FIFO", "top.txt", "top.txt", FailureKind::NotAFile},
        {"nested: a folder onto a file", "saves/", "saves/sub", FailureKind::NotAFolder},
        {"nested: a file onto a folder", "saves/", "saves/zz.txt", FailureKind::IsAFolder},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir;
        dir.Dir("src/saves/sub/a");
        dir.File("src/saves/sub/a/f", "f");
        dir.File("src/saves/aa.txt", "new, and before the clash");
        dir.File("src/saves/zz.txt", "z");
        dir.File("src/top.txt", "top");
        dir.Dir("to/saves");
        std::string target = dir / "to/" + c.target;
        rmdir(target.c_str());
        switch (c.kind) {
        case FailureKind::NotAFolder:
            dir.File(std::string("to/") + c.target, "a file");
            break;
        case FailureKind::IsAFolder:
            dir.Dir(std::string("to/") + c.target);
            break;
        case FailureKind::IsALink:
            dir.Link(dir / "src", std::string("to/") + c.target);
            break;
        default:
            ASSERT_EQ(mkfifo(target.c_str(), 0644), 0);
        }
        std::vector<std::string> before = NamesIn(dir / "to/saves");
        UpdateCounts counts;
        Failure failure = UpdateTree(dir / "to", dir / "src", {c.name}, Observer(), counts);
        EXPECT_EQ(failure.kind, c.kind) << Described(failure);
        EXPECT_EQ(failure.path, target);
        EXPECT_EQ(NamesIn(dir / "to/saves"), before);
        EXPECT_EQ(ReadFile(dir / "src/top.txt"), "top");
    }
}

// The space check counts what an update writes, a replacement at its full
// size, since the old file stays until the new one is complete: on a target
// with room for the difference of the sizes but not for the new file, the
// update is refused before anything is written.
TEST(Update, NeedsRoomForTheWholeNewFile) {
    ScopedTmpfs fs("1m");
    if (!fs.Mounted())
        GTEST_SKIP() << "cannot mount a tmpfs (needs root)";
    ScratchDir dir;
    dir.File("big", std::string(700 * 1024, 'n'));
    std::string old(500 * 1024, 'o');
    {
        std::ofstream out(fs / "big", std::ios::binary);
        ASSERT_TRUE(out.write(old.data(), static_cast<std::streamsize>(old.size())));
    }
    SetTime(fs / "big", Old);
    UpdateCounts counts;
    Failure failure = UpdateTree(fs.Path(), dir.Path(), {"big"}, Observer(), counts);
    EXPECT_EQ(failure.kind, FailureKind::NoSpace) << Described(failure);
    EXPECT_EQ(failure.needed, 700u * 1024);
    EXPECT_TRUE(ReadFile(fs / "big") == old);
    EXPECT_EQ(NamesIn(fs.Path()), std::vector<std::string>{"big"});
}

// The kernel calls of the copies into to/, and the journal's writes.
std::vector<std::string> Calls;
int JournalWrites;

KernelCalls Watching() {
    KernelCalls calls = {};
    calls.renameNoReplace = [](const char* from, const char* to) {
        if (!InJournalFolder(to))
            Calls.push_back(std::string("rename to a free name ") + strrchr(to, '/'));
        return KernelRenameNoReplace(from, to);
    };
    calls.flushFileData = [](int fd) {
        JournalWrites += IsJournal(fd);
        return KernelFlushFileData(fd);
    };
    calls.rename = [](const char* from, const char* to) {
        Calls.push_back(std::string("rename over ") + strrchr(to, '/'));
        return KernelRename(from, to);
    };
    calls.renameAt = [](int at, const char* from, const char* to) {
        Calls.push_back(std::string("rename over /") + to);
        return KernelRenameAt(at, from, to);
    };
    calls.flushFileSystem = [](int fd) {
        if (!InJournalFolder(fd))
            Calls.push_back("flush file system");
        return KernelFlushFileSystem(fd);
    };
    calls.flushDirectory = [](int fd) {
        if (!InJournalFolder(fd))
            Calls.push_back("flush directory");
        return KernelFlushDirectory(fd);
    };
    return calls;
}

// Every entry an update writes is published in one group: one flush, the
// renames, one flush, each folder's flush; the journal written once for all.
TEST(Update, PublishesItsEntriesInOneGroup) {
    ScratchDir dir;
    dir.Dir("src/saves/sub");
    dir.Dir("to/saves/sub");
    for (const char* name : {"a", "b", "sub/c"}) {
        dir.File(std::string("src/saves/") + name, std::string("new ") + name);
        dir.File(std::string("to/saves/") + name, "old");
        SetTime(dir / "to/saves/" + name, Old);
    }
    dir.File("src/saves/sub/d", "d");
    Calls.clear();
    JournalWrites = 0;
    ScopedKernelCalls seam(Watching());
    UpdateCounts counts;
    Failure failure = UpdateTree(dir / "to", dir / "src", {"saves/"}, Observer(), counts);
    ASSERT_FALSE(Failed(failure)) << Described(failure);
    EXPECT_EQ(Calls, (std::vector<std::string>{"flush file system", "rename over /c",
                                               "rename to a free name /d", "rename over /a",
                                               "rename over /b", "flush file system",
                                               "flush directory", "flush directory"}));
    // Its records in one write, and their drop in one more.
    EXPECT_EQ(JournalWrites, 2);
    EXPECT_EQ(RecordsUnder(dir.Path()), 0);
    EXPECT_EQ(counts.updated, 3u);
    EXPECT_EQ(counts.added, 1u);
    for (const char* name : {"a", "b", "sub/c", "sub/d"})
        EXPECT_EQ(ReadFile(dir / "to/saves/" + name), ReadFile(dir / "src/saves/" + name));
}

// A stop or a failure publishes what is complete and leaves nothing under a
// working name.
TEST(Update, AStopOrAFailurePublishesWhatIsCompleteAndNoMore) {
    for (bool stop : {true, false}) {
        SCOPED_TRACE(stop ? "stopped" : "failed");
        ScratchDir dir;
        dir.Dir("src/saves");
        dir.Dir("to/saves");
        for (const char* name : {"a", "b", "c"}) {
            dir.File(std::string("src/saves/") + name, std::string("new ") + name);
            dir.File(std::string("to/saves/") + name, "old");
            SetTime(dir / "to/saves/" + name, Old);
        }
        int files = 0;
        Observer observer;
        // The third file: stopped at its first block, or its source gone.
        observer.fileStarted = [&](const std::string&, off_t) {
            if (++files == 2 && !stop)
                unlink((dir / "src/saves/c").c_str());
        };
        observer.goOn = [&] { return !(stop && files == 3); };
        UpdateCounts counts;
        Failure failure = UpdateTree(dir / "to", dir / "src", {"saves/"}, observer, counts);
        if (stop) {
            EXPECT_EQ(failure.kind, FailureKind::Stopped) << Described(failure);
            EXPECT_EQ(ReadFile(dir / "to/saves/a"), "new a");
            EXPECT_EQ(ReadFile(dir / "to/saves/b"), "new b");
            EXPECT_EQ(ReadFile(dir / "to/saves/c"), "old");
        } else {
            EXPECT_EQ(failure.kind, FailureKind::Open) << Described(failure);
            EXPECT_EQ(failure.path, dir / "src/saves/c");
            EXPECT_EQ(ReadFile(dir / "to/saves/a"), "new a");
            EXPECT_EQ(ReadFile(dir / "to/saves/b"), "new b");
            EXPECT_EQ(ReadFile(dir / "to/saves/c"), "old");
        }
        EXPECT_FALSE(HoldsWorkingNames(dir / "to"));
        EXPECT_EQ(RecordsUnder(dir.Path()), 0);
    }
}

// FAT's rename over a name may leave it pointing at freed clusters: a target
// FAT says it is, whose rename over a name is refused here, so that only the
// way through aside can replace.
KernelCalls FatLike() {
    KernelCalls calls = Watching();
    calls.fileSystemType = [](int) { return static_cast<long>(MSDOS_SUPER_MAGIC); };
    calls.rename = [](const char* from, const char* to) {
        if (InJournalFolder(to))
            return KernelRename(from, to);
        Calls.push_back(std::string("rename over ") + strrchr(to, '/'));
        errno = EPERM;
        return -1;
    };
    calls.renameAt = [](int, const char*, const char* to) {
        Calls.push_back(std::string("rename over /") + to);
        errno = EPERM;
        return -1;
    };
    return calls;
}

// FatLike, whose flushes tell how many old files are aside under folder and
// how many are held open with their names gone.
KernelCalls FatLikeTellingAside(const std::string& folder) {
    static std::string under;
    under = folder;
    KernelCalls calls = FatLike();
    calls.flushFileSystem = [](int fd) {
        if (!InJournalFolder(fd))
            Calls.push_back("flush file system" + AsideNow(under));
        return KernelFlushFileSystem(fd);
    };
    calls.flushDirectory = [](int fd) {
        if (!InJournalFolder(fd))
            Calls.push_back("flush directory" + AsideNow(under));
        return KernelFlushDirectory(fd);
    };
    return calls;
}

// A file's own name without a working name's token: "working of NAME" or
// "aside of NAME".
std::string Plain(const char* path) {
    std::string name = strrchr(path, '/') + 1;
    for (const char* what : {".partial-", ".aside-"}) {
        size_t at = name.find(what);
        if (name[0] == '.' && at != std::string::npos)
            return std::string(what[1] == 'p' ? "working of " : "aside of ") +
                   name.substr(1, at - 1);
    }
    return name;
}

// On FAT the old files go aside, each step flushed and in the journal
// before the next: their new files complete, the old ones aside, the new ones
// named, the old ones removed: held open while their entries go and the
// card is flushed, so that their clusters are freed only then (a flush
// could otherwise put the table's freed clusters on the card before the
// entries that held them). Times there count to 2 seconds.
TEST(Update, OnFatMovesTheOldFileAsideBeforeTheNewOneTakesItsName) {
    ScratchDir dir;
    dir.Dir("src/saves/sub");
    dir.Dir("to/saves/sub");
    struct File {
        const char* name;
        long later; // milliseconds the target is later than the source
        bool sameSize;
    } files[] = {
        {"a", -3000, true},  // older by more than 2 s: replaced
        {"b", 1500, true},   // within 2 s: the same
        {"c", -1000, false}, // within 2 s, another size: replaced
        {"d", 2500, false},  // newer: kept
    };
    for (const File& f : files) {
        dir.File(std::string("src/saves/") + f.name, std::string("new ") + f.name);
        dir.File(std::string("to/saves/") + f.name,
                 f.sameSize ? "old " + std::string(1, f.name[0]) : "old");
        SetTime(dir / "src/saves/" + f.name, Now);
        time_t seconds = Now + f.later / 1000;
        long nanoseconds = f.later % 1000 * 1000000;
        if (nanoseconds < 0) {
            seconds--;
            nanoseconds += 1000000000;
        }
        SetTime(dir / "to/saves/" + f.name, seconds, nanoseconds);
    }
    dir.File("src/saves/e", "new e");
    dir.File("src/saves/sub/f", "new f");
    dir.File("to/saves/sub/f", "old");
    SetTime(dir / "to/saves/sub/f", Old);
    Calls.clear();
    JournalWrites = 0;
    KernelCalls calls = FatLikeTellingAside(dir / "to");
    calls.renameNoReplace = [](const char* from, const char* to) {
        if (!InJournalFolder(to))
            Calls.push_back("rename " + Plain(from) + " to " + Plain(to));
        return KernelRenameNoReplace(from, to);
    };
    ScopedKernelCalls seam(calls);
    UpdateCounts counts;
    Failure failure = UpdateTree(dir / "to", dir / "src", {"saves/"}, Observer(), counts);
    ASSERT_FALSE(Failed(failure)) << Described(failure);
    EXPECT_EQ(Calls,
              (std::vector<std::string>{"flush file system", "rename f to aside of f",
                                        "rename a to aside of a", "rename c to aside of c",
                                        "flush file system, 3 aside", "rename working of f to f",
                                        "rename working of a to a", "rename working of c to c",
                                        "rename working of e to e", "flush file system, 3 aside",
                                        "flush file system, 3 held", "flush directory, 3 held"}));
    EXPECT_EQ(AsideNow(dir / "to"), "");
    // The records, then complete, aside, named, and their drop.
    EXPECT_EQ(JournalWrites, 5);
    EXPECT_EQ(RecordsUnder(dir.Path()), 0);
    EXPECT_EQ(counts.updated, 3u);
    EXPECT_EQ(counts.added, 1u);
    EXPECT_EQ(counts.same, 1u);
    EXPECT_EQ(counts.kept, 1u);
    EXPECT_EQ(ReadFile(dir / "to/saves/a"), "new a");
    EXPECT_EQ(ReadFile(dir / "to/saves/b"), "old b");
    EXPECT_EQ(ReadFile(dir / "to/saves/c"), "new c");
    EXPECT_EQ(ReadFile(dir / "to/saves/d"), "old");
    EXPECT_EQ(ReadFile(dir / "to/saves/e"), "new e");
    EXPECT_EQ(ReadFile(dir / "to/saves/sub/f"), "new f");
    EXPECT_EQ(NamesIn(dir / "to/saves"),
              (std::vector<std::string>{"a", "b", "c", "d", "e", "sub"}));
    EXPECT_EQ(NamesIn(dir / "to/saves/sub"), (std::vector<std::string>{"f"}));
}

// Old files go in runs of as many as may be held open at once (256), each
// run held through its own flushes.
TEST(Update, OnFatHoldsTheOldFilesInRuns) {
    ScratchDir dir;
    dir.Dir("src/saves");
    dir.Dir("to/saves");
    for (int i = 0; i < 300; i++) {
        std::string name = "saves/" + std::to_string(i);
        dir.File("src/" + name, "new");
        dir.File("to/" + name, "old");
        SetTime(dir / "to/" + name, Old);
    }
    Calls.clear();
    KernelCalls calls = FatLikeTellingAside(dir / "to");
    ScopedKernelCalls seam(calls);
    UpdateCounts counts;
    Failure failure = UpdateTree(dir / "to", dir / "src", {"saves/"}, Observer(), counts);
    ASSERT_FALSE(Failed(failure)) << Described(failure);
    EXPECT_EQ(counts.updated, 300u);
    ASSERT_GE(Calls.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(Calls.end() - 4, Calls.end()),
              (std::vector<std::string>{"flush file system, 44 aside, 256 held",
                                        "flush directory, 44 aside, 256 held",
                                        "flush file system, 44 held", "flush directory, 44 held"}));
    EXPECT_EQ(AsideNow(dir / "to"), "");
    EXPECT_EQ(RecordsUnder(dir.Path()), 0);
    for (int i = 0; i < 300; i++)
        EXPECT_EQ(ReadFile(dir / "to/saves/" + std::to_string(i)), "new");
}

// The old file of a replacement is looked at again just before it is written
// over, after its new file is complete: one changed since the plan keeps its
// own contents (and counts as kept), one turned into a folder refuses the
// update there, one removed since gets the new file where a rename over a
// name is atomic. Where the rename is atomic and on FAT.
TEST(Update, WritesOverNothingChangedSinceThePlan) {
    enum class Change { Rewritten, Folder, Removed };
    struct Case {
        const char* what;
        Change change;
        FailureKind failure;
        const char *a, *b, *c, *d; // then, with "dir" for a folder
        unsigned long long updated, kept;
    } cases[] = {
        {"a rewritten", Change::Rewritten, FailureKind::None, "the backup's a", "new b", "new c",
         "new d", 3, 1},
        {"b a folder", Change::Folder, FailureKind::IsAFolder, "new a", "dir", "old", "old", 1, 0},
        {"c removed", Change::Removed, FailureKind::None, "new a", "new b", "new c", "new d", 4, 0},
    };
    for (bool fat : {false, true}) {
        for (const Case& c : cases) {
            if (fat && c.change == Change::Removed)
                continue; // the move aside of a file that is gone fails
            SCOPED_TRACE(std::string(c.what) + (fat ? ", on FAT" : ""));
            ScratchDir dir;
            dir.Dir("src/saves");
            dir.Dir("to/saves");
            for (const char* name : {"a", "b", "c", "d"}) {
                dir.File(std::string("src/saves/") + name, std::string("new ") + name);
                dir.File(std::string("to/saves/") + name, "old");
                SetTime(dir / "src/saves/" + name, Now);
                SetTime(dir / "to/saves/" + name, Old);
            }
            // When the last file starts, the others are complete and not
            // yet published.
            Observer observer;
            observer.fileStarted = [&](const std::string& source, off_t) {
                if (source != dir / "src/saves/d")
                    return;
                if (c.change == Change::Rewritten) {
                    std::ofstream(dir / "to/saves/a") << "the backup's a";
                    SetTime(dir / "to/saves/a", Old + 60);
                } else if (c.change == Change::Folder) {
                    unlink((dir / "to/saves/b").c_str());
                    mkdir((dir / "to/saves/b").c_str(), 0755);
                } else {
                    unlink((dir / "to/saves/c").c_str());
                }
            };
            ScopedKernelCalls seam(fat ? FatLike() : KernelCalls{});
            UpdateCounts counts;
            Failure failure = UpdateTree(dir / "to", dir / "src", {"saves/"}, observer, counts);
            EXPECT_EQ(failure.kind, c.failure) << Described(failure);
            if (c.failure != FailureKind::None) {
                EXPECT_EQ(failure.path, dir / "to/saves/b");
            }
            const char* contents[] = {c.a, c.b, c.c, c.d};
            for (int i = 0; i < 4; i++) {
                std::string path = dir / "to/saves/" + std::string(1, "abcd"[i]);
                struct stat st = {};
                if (std::string(contents[i]) == "dir")
                    EXPECT_TRUE(lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) << path;
                else
                    EXPECT_EQ(ReadFile(path), contents[i]) << path;
            }
            EXPECT_EQ(counts.updated, c.updated);
            EXPECT_EQ(counts.kept, c.kept);
            EXPECT_FALSE(HoldsWorkingNames(dir / "to"));
            EXPECT_EQ(NamesIn(dir / "to/saves"), (std::vector<std::string>{"a", "b", "c", "d"}));
            EXPECT_EQ(RecordsUnder(dir.Path()), 0);
        }
    }
}

// Random kills during an update of 200 files, of which 100 replace older
// ones, where the rename over a name is atomic and on FAT; after each, the
// next start's clean-up: every replaced name holds the old file or the new
// one, whole, every new name is absent or whole, and no working entry is
// left.
TEST(Update, AKilledUpdateLeavesEachNameOldOrNewAndWhole) {
    for (bool fat : {false, true}) {
        SCOPED_TRACE(fat ? "on FAT" : "atomic");
        ScratchDir dir;
        dir.Dir("src/saves");
        const int files = 200;
        auto name = [](int i) { return "f" + std::to_string(i); };
        auto fresh = [](int i) { return PatternBytes(2048 + i, i); };
        auto old = [](int i) { return PatternBytes(1024 + i, 1000 + i); };
        for (int i = 0; i < files; i++)
            dir.File("src/saves/" + name(i), fresh(i));
        auto backup = [&](const std::string& folder) {
            dir.Dir(folder + "/saves");
            for (int i = 0; i < files; i += 2) {
                dir.File(folder + "/saves/" + name(i), old(i));
                SetTime(dir / folder + "/saves/" + name(i), Old);
            }
        };
        // The kills fall anywhere in an update's time, its publish included: the
        // shorter of two runs, as the first also warms the caches.
        int took = 0;
        for (const char* folder : {"timed", "timed again"}) {
            backup(folder);
            auto start = std::chrono::steady_clock::now();
            UpdateCounts timed;
            KernelCalls calls = fat ? FatLike() : KernelCalls();
            calls.flushFileSystem = KernelFlushFileSystem;
            calls.flushDirectory = KernelFlushDirectory;
            ScopedKernelCalls seam(calls);
            ASSERT_FALSE(
                Failed(UpdateTree(dir / folder, dir / "src", {"saves/"}, Observer(), timed)));
            int micros = static_cast<int>(std::chrono::duration_cast<std::chrono::microseconds>(
                                              std::chrono::steady_clock::now() - start)
                                              .count());
            took = took == 0 ? micros : std::min(took, micros);
        }
        std::mt19937 random(35);
        int cut = 0;
        for (int run = 0; run < 30; run++) {
            SCOPED_TRACE("run " + std::to_string(run));
            std::string into = dir / ("to" + std::to_string(run));
            backup("to" + std::to_string(run));
            pid_t child = fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                if (fat) {
                    KernelCalls calls = FatLike();
                    calls.flushFileSystem = KernelFlushFileSystem;
                    calls.flushDirectory = KernelFlushDirectory;
                    SetKernelCalls(calls);
                }
                UpdateCounts counts;
                Failure failure = UpdateTree(into, dir / "src", {"saves/"}, Observer(), counts);
                _exit(Failed(failure) ? 1 : 0);
            }
            std::this_thread::sleep_for(std::chrono::microseconds(
                std::uniform_int_distribution<int>(0, took * 6 / 5)(random)));
            kill(child, SIGKILL);
            int status;
            waitpid(child, &status, 0);
            if (WIFSIGNALED(status))
                cut++;
            CleanUpJournal(); // the next start
            EXPECT_FALSE(HoldsWorkingNames(into));
            EXPECT_EQ(RecordsUnder(into), 0);
            int replaced = 0;
            for (int i = 0; i < files; i++) {
                std::string path = into + "/saves/" + name(i);
                std::string now = ReadFile(path);
                if (i % 2 == 0) {
                    EXPECT_TRUE(now == old(i) || now == fresh(i)) << name(i) << " is neither";
                    replaced += now == fresh(i);
                } else if (Exists(path)) {
                    EXPECT_EQ(now, fresh(i)) << name(i) << " is not whole";
                }
            }
            if (WIFEXITED(status)) {
                EXPECT_EQ(replaced, files / 2);
            }
        }
        EXPECT_GT(cut, 0) << "no kill came before the update was done";
    }
}

} // namespace
