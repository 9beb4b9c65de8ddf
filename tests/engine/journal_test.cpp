// The journal of working entries: a copy removes only what it made and can
// prove it made, and what a cut left is removed by the next command.

#include "engine/journal.h"

#include "engine/copy.h"
#include "fs/kernel.h"
#include "fs/slot_file.h"
#include "fs/small_file.h"

#include "support/child.h"
#include "support/kernel_calls.h"
#include "support/scratch_dir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::vector<JournalRecord> ReadJournal() {
    return JournalRecordsNow();
}

// Writes the journal as a command would, after it has read it.
void WriteJournal(const std::vector<JournalRecord>& records) {
    SlotFile file{JournalFolder() + "/" + JournalName};
    std::string text;
    ReadSlotFile(file, text);
    ASSERT_EQ(WriteSlotFile(file, JournalText(records)), 0) << strerror(errno);
}

// Writes the journal as an older travok did: whole under its name, closed
// by an end line.
void WriteOlderJournal(const std::vector<JournalRecord>& records) {
    std::string path = JournalFolder() + "/" + JournalName;
    ASSERT_EQ(unlink(path.c_str()) == 0 || errno == ENOENT, true) << strerror(errno);
    ASSERT_EQ(ReplaceSmallFile(path, JournalText(records)), 0) << strerror(errno);
}

std::string Described(const std::vector<JournalRecord>& records) {
    std::string text;
    for (const JournalRecord& r : records)
        text += r.kind + " " + r.directory + " " + r.name + ";";
    return text;
}

TEST(Journal, KeepsAnyBytesAndPassesOverWhatItCannotRead) {
    std::vector<JournalRecord> records = {
        {"partial", 12, "/card/new\nline", ".a.partial-0000000000000001"},
        {"partial", 13, "/card/caf\xE9 \xFF", ".b\n.partial-0000000000000002"},
    };
    std::string text = JournalText(records);
    EXPECT_EQ(Described(ParseJournal(text)), Described(records));
    struct Case {
        const char* what;
        std::string text;
        size_t kept;
    } cases[] = {
        {"empty", "", 0},
        {"another first line", "journal 2\n" + text.substr(text.find('\n') + 1), 0},
        {"a cut last line", text.substr(0, text.size() - 5), 1},
        {"a line of another kind", text + "trash 1 2f61 2e61\n", 2},
        {"a line with a field too many", text + "partial 1 2f61 2e61 2e61\n", 2},
        {"a relative folder", text + "partial 1 61 2e61\n", 2},
        {"a name with a slash", text + "partial 1 2f61 2e2f61\n", 2},
        {"the parent as a name", text + "partial 1 2f61 2e2e\n", 2},
        {"odd hex", text + "partial 1 2f6 2e61\n", 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseJournal(c.text).size(), c.kept) << c.what;
}

// Entries of the user's with names like those of working entries are
// never taken for leftovers.
TEST(Journal, ACopyLeavesTheUsersEntriesThatLookLikeItsOwn) {
    ScratchDir dir;
    dir.Dir("photos");
    dir.File("photos/img2.jpg", "2");
    dir.Dir("dst/.photos.partial");
    dir.File("dst/.photos.partial/img1.jpg", "1");
    dir.File("dst/.photos.partial-0123456789abcdef", "mine");
    dir.File("f", "new");
    dir.File("dst/.f.partial", "mine too");
    EXPECT_FALSE(Failed(CopyTree(dir / "dst", dir.Path(), "photos/", Observer())));
    EXPECT_FALSE(Failed(CopyTree(dir / "dst", dir.Path(), "f", Observer())));
    EXPECT_EQ(ReadFile(dir / "dst/photos/img2.jpg"), "2");
    EXPECT_EQ(ReadFile(dir / "dst/.photos.partial/img1.jpg"), "1");
    EXPECT_EQ(ReadFile(dir / "dst/.photos.partial-0123456789abcdef"), "mine");
    EXPECT_EQ(ReadFile(dir / "dst/.f.partial"), "mine too");
    EXPECT_EQ(ReadFile(dir / "dst/f"), "new");
    EXPECT_TRUE(ReadJournal().empty());
}

// A copy killed halfway leaves its working entry and the record of it; the
// next start removes exactly that entry, and keeps the record of a folder it
// cannot reach now.
TEST(Journal, TheRecordOfAKilledCopyOutlivesItAndTheNextStartRemovesItsEntry) {
    ScratchDir dir;
    dir.Dir("into");
    dir.File("big", PatternBytes(3 * BlockSize, 5));
    dir.File("into/.big.partial-0123456789abcdef", "the user's");
    JournalRecord away = {"partial", 1, "/no/card/here", ".x.partial-0000000000000001"};
    WriteJournal({away});
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        Observer observer;
        observer.bytesDone = [](size_t) { kill(getpid(), SIGKILL); };
        CopyTree(dir / "into", dir.Path(), "big", observer);
        _exit(0);
    }
    int status;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    std::vector<JournalRecord> records = ReadJournal();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(Described({records[0]}), Described({away}));
    EXPECT_EQ(records[1].directory, dir / "into");
    std::string left = records[1].name;
    std::vector<std::string> both = {".big.partial-0123456789abcdef", left};
    std::sort(both.begin(), both.end());
    EXPECT_EQ(NamesIn(dir / "into"), both);

    CleanUpJournal();
    EXPECT_EQ(NamesIn(dir / "into"), std::vector<std::string>{".big.partial-0123456789abcdef"});
    EXPECT_EQ(Described(ReadJournal()), Described({away}));
}

// A cut can come after a record was written and before its entry was made,
// or after the entry took its final name and before the record was dropped:
// with nothing left to remove, the next start drops the record, and keeps
// only one whose folder it cannot reach.
TEST(Journal, ARecordWhoseEntryIsGoneIsDroppedAtTheNextStart) {
    ScratchDir dir;
    dir.Dir("into");
    dir.File("f", "f");
    JournalRecord gone = {"partial", 1, dir / "into", ".big.partial-0123456789abcdef"};
    JournalRecord away = {"partial", 1, "/no/card/here", ".x.partial-0000000000000001"};
    std::string path = JournalFolder() + "/" + JournalName;
    for (bool older : {false, true}) {
        SCOPED_TRACE(older ? "as an older travok wrote it" : "as it is written now");
        (older ? WriteOlderJournal : WriteJournal)({gone, away});
        CleanUpJournal();
        EXPECT_EQ(Described(ReadJournal()), Described({away}));
        // A copy adds its record to the one kept, and drops it.
        Failure failure = CopyTree(dir / "into", dir.Path(), "f", Observer());
        ASSERT_FALSE(Failed(failure)) << failure.path;
        EXPECT_EQ(Described(ReadJournal()), Described({away}));
        unlink((dir / "into/f").c_str());
        // With its last record gone an older journal makes way for the
        // journal as it is written now.
        (older ? WriteOlderJournal : WriteJournal)({gone});
        CleanUpJournal();
        EXPECT_TRUE(ReadJournal().empty());
        EXPECT_EQ(NamesIn(JournalFolder()),
                  older ? std::vector<std::string>{} : std::vector<std::string>{JournalName});
        ASSERT_FALSE(Failed(CopyTree(dir / "into", dir.Path(), "f", Observer())));
        SlotFile file{path};
        std::string text;
        EXPECT_EQ(ReadSlotFile(file, text), 0);
        EXPECT_EQ(text, JournalText({}));
        unlink((dir / "into/f").c_str());
    }
}

// A directory whose mode shuts its owner out gets it only under the final
// name, so a copy that fails before can be taken back by the user who made
// it, and so can a working entry that a cut left with such a directory.
TEST(Journal, AWorkingEntryIsRemovableByTheUserWhoseCopyMadeIt) {
    ScratchDir dir;
    dir.Dir("from/t/locked");
    dir.File("from/t/locked/f", "f");
    ASSERT_EQ(chmod((dir / "from/t/locked").c_str(), 0500), 0);
    dir.Dir("to");
    dir.Dir("left");
    dir.Dir("journal");
    ASSERT_EQ(system(("chown -R 65534:65534 '" + dir.Path() + "'").c_str()), 0);
    EXPECT_TRUE(InChild(
        [&] {
            SetJournalFolder(dir / "journal");
            KernelCalls calls = {};
            calls.renameNoReplace = [](const char*, const char*) {
                errno = EIO;
                return -1;
            };
            SetKernelCalls(calls);
            Failure failed = CopyTree(dir / "to", dir / "from", "t/", Observer());
            ResetKernelCalls();
            if (!Expect(failed.kind == FailureKind::CreateDirectory, failed.path) ||
                !Expect(NamesIn(dir / "to").empty(), "the failed copy left something"))
                return false;
            // What a cut left: the working entry with its record.
            std::string working = ".t.partial-00000000000000aa";
            if (mkdir((dir / "left/" + working).c_str(), 0700) != 0 ||
                mkdir((dir / "left/" + working + "/locked").c_str(), 0700) != 0)
                return false;
            close(open((dir / "left/" + working + "/locked/f").c_str(), O_CREAT | O_WRONLY, 0600));
            chmod((dir / "left/" + working + "/locked").c_str(), 0500);
            WriteJournal({{"partial", 1, dir / "left", working}});
            CleanUpJournal();
            return Expect(NamesIn(dir / "left").empty(), "the leftover stayed") &&
                   Expect(ReadJournal().empty(), "its record stayed") &&
                   Expect(!Failed(CopyTree(dir / "to", dir / "from", "t/", Observer())),
                          "the copy failed") &&
                   Expect(ReadFile(dir / "to/t/locked/f") == "f", "not copied");
        },
        0, true));
    struct stat st;
    ASSERT_EQ(stat((dir / "to/t/locked").c_str(), &st), 0);
    mode_t mask = umask(0);
    umask(mask);
    EXPECT_EQ(st.st_mode & 0777, 0500u & ~mask);
}

} // namespace

namespace {

// A replacement on FAT cut off at each of its steps, with each of the files
// it can leave: the next start finishes it or undoes it, and where the name
// lacks a complete file never deletes the old one; where two names might be
// one file (a rename cut off in its flush on FAT), it touches neither and
// keeps the record.
TEST(Journal, TheNextStartFinishesOrUndoesAReplacement) {
    const std::string old = "old", fresh = "new!", cut = "ne";
    struct Case {
        const char* what;
        const char* step;
        const char *name, *working, *aside; // their contents, or null for none
        const char* after;                  // the name's, or null for none
        bool kept;                          // the record stays, and so do all three
    } cases[] = {
        {"writing: the new file goes", "writing", "old", "ne", nullptr, "old", false},
        {"writing, nothing made yet", "writing", "old", nullptr, nullptr, "old", false},
        {"complete, not yet aside", "complete", "old", "new!", nullptr, "old", false},
        {"complete, moved aside: the new file takes the name", "complete", nullptr, "new!", "old",
         "new!", false},
        {"complete, the old one lost in the move", "complete", nullptr, "new!", nullptr, "new!",
         false},
        {"complete, the move aside cut before its entry was filled", "complete", "old", "new!", "",
         "old", false},
        {"complete, two names for the old file?", "complete", "old", "new!", "old", "old", true},
        {"aside: the new file takes the name", "aside", nullptr, "new!", "old", "new!", false},
        {"aside, the new one lost in its rename: the old goes back", "aside", nullptr, nullptr,
         "old", "old", false},
        {"aside, its rename cut before the entry was filled", "aside", "", nullptr, "old", "old",
         false},
        {"aside, named: the old one goes", "aside", "new!", nullptr, "old", "new!", false},
        {"aside, two names for the new file?", "aside", "new!", "new!", "old", "new!", true},
        {"named: the old one goes", "named", "new!", nullptr, "old", "new!", false},
        {"named, all done but the record", "named", "new!", nullptr, nullptr, "new!", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir;
        auto put = [&](const char* name, const char* contents) {
            if (contents)
                dir.File(name, contents);
        };
        put("f", c.name);
        put(".f.partial-0000000000000001", c.working);
        put(".f.aside-0000000000000002", c.aside);
        JournalRecord record;
        record.kind = "replace";
        record.owner = 1;
        record.directory = dir.Path();
        record.name = ".f.partial-0000000000000001";
        record.target = "f";
        record.aside = ".f.aside-0000000000000002";
        record.step = c.step;
        record.size = std::string(c.step) == "writing" ? -1 : static_cast<long long>(fresh.size());
        record.oldSize = static_cast<long long>(old.size());
        WriteJournal({record});
        std::vector<JournalRecord> read = ReadJournal();
        ASSERT_EQ(read.size(), 1u);
        EXPECT_EQ(read[0].target, "f");
        EXPECT_EQ(read[0].aside, record.aside);
        EXPECT_EQ(read[0].step, c.step);
        EXPECT_EQ(read[0].size, record.size);
        EXPECT_EQ(read[0].oldSize, 3);
        std::vector<std::string> before = NamesIn(dir.Path());

        CleanUpJournal();
        if (c.after)
            EXPECT_EQ(ReadFile(dir / "f"), c.after);
        else
            EXPECT_FALSE(Exists(dir / "f"));
        if (c.kept) {
            EXPECT_EQ(ReadJournal().size(), 1u);
            EXPECT_EQ(NamesIn(dir.Path()), before);
        } else {
            EXPECT_TRUE(ReadJournal().empty());
            EXPECT_EQ(NamesIn(dir.Path()), std::vector<std::string>{"f"});
        }
        WriteJournal({});
    }
}

} // namespace
