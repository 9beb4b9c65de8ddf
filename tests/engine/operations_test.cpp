// The engine on its own: what it tells its observer, what it returns, and
// that a "stop" answer stops it. No SDL is linked into this program.

#include "engine/copy.h"
#include "engine/move.h"
#include "engine/remove.h"
#include "fs/kernel.h"
#include "fs/listing.h"
#include "fs/paths.h"

#include "support/chain.h"
#include "support/child.h"
#include "support/described.h"
#include "support/kernel_calls.h"
#include "support/scratch_dir.h"
#include "support/tmpfs.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <functional>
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
                              dir / "from/tree/sub/b " + std::to_string(3 * BlockSize + 5),
                              dir / "from/tree/a 4", dir / "from/tree/empty 0"}));
    EXPECT_EQ(rec.bytes, static_cast<long long>(3 * BlockSize + 5 + 4));
}

TEST(CopyTree, ReturnsEachFailureWithItsPathsAndCopiesNothingMore) {
    ScratchDir dir;
    dir.Dir("from/tree/inner");
    dir.Dir("to/taken");
    dir.File("from/file", "x");
    dir.File("from/taken", "x");
    dir.Link("missing", "from/dangling");
    struct Case {
        const char* what;
        std::string into, from, name;
        Failure expected;
    } cases[] = {
        {"existing target", dir / "to", dir / "from", "taken",
         Fail(FailureKind::Exists, dir / "to/taken")},
        {"a dangling link", dir / "to", dir / "from", "dangling",
         Fail(FailureKind::Status, dir / "from/dangling")},
        {"into itself", dir / "from/tree/inner", dir / "from", "tree/",
         Fail(FailureKind::IntoItself, dir / "from/tree/", dir / "from/tree/inner")},
        {"a name longer than names can be", dir / "to", dir / "from", std::string(300, 'n'),
         Fail(FailureKind::Status, dir / "from/" + std::string(300, 'n'))},
        {"a source pane that is gone", dir / "to", dir / "gone", "file",
         Fail(FailureKind::Walk, dir / "gone")},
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
    EXPECT_FALSE(Exists(dir / "from/tree/inner/tree"));
}

TEST(CopyTree, StopsWhenTheObserverSaysSo) {
    ScratchDir dir;
    dir.Dir("from/tree");
    dir.Dir("to");
    dir.File("from/tree/big", std::string(4 * BlockSize, 'x'));
    dir.File("from/tree/small", "s");
    Recorder rec;
    // Yes to the tree, to the space check's two entries and to the big file,
    // no after its first block.
    rec.stopAfter = 4;
    Failure failure = CopyTree(dir / "to", dir / "from", "tree/", rec.observer);
    EXPECT_EQ(failure.kind, FailureKind::Stopped);
    EXPECT_EQ(rec.bytes, static_cast<long long>(BlockSize));
    EXPECT_EQ(rec.events.size(), 1u);
    EXPECT_FALSE(Exists(dir / "to/tree/small"));
}

TEST(RemoveTree, RemovesATreeOrSaysWhatIsNotThere) {
    ScratchDir dir;
    dir.Dir("tree/sub");
    dir.File("tree/sub/a");
    dir.Link("/", "tree/root-link");
    Failure failure = RemoveTree(dir.Path(), "tree/", Observer());
    EXPECT_FALSE(Failed(failure)) << Described(failure);
    EXPECT_FALSE(Exists(dir / "tree"));

    EXPECT_EQ(Described(RemoveTree(dir.Path(), "ghost/", Observer())),
              Described(Fail(FailureKind::Status, dir / "ghost/")));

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
    EXPECT_FALSE(Failed(MoveTree(dir / "b", dir / "a", "file", Observer())));
    EXPECT_EQ(ReadFile(dir / "b/file"), "data");
    EXPECT_EQ(Described(MoveTree(dir / "b", dir / "a", "taken", Observer())),
              Described(Fail(FailureKind::Exists, dir / "b/taken")));
    EXPECT_EQ(Described(MoveTree(dir / "b", dir / "a", "gone", Observer())),
              Described(Fail(FailureKind::Status, dir / "a/gone")));
    EXPECT_EQ(ReadFile(dir / "a/taken"), "mine");
    EXPECT_EQ(ReadFile(dir / "b/taken"), "theirs");
}

// Everything below path, one line for each entry: "name/" for a directory,
// "name -> target" for a link, "name: contents" for a file, "name" for the rest.
std::vector<std::string> TreeBelow(const std::string& path, const std::string& prefix = "") {
    std::vector<std::string> tree;
    for (const std::string& name : NamesIn(path)) {
        std::string full = path + "/" + name, shown = prefix + name;
        struct stat st;
        char target[256];
        ssize_t n;
        if (lstat(full.c_str(), &st) != 0) {
            tree.push_back(shown + " (gone)");
        } else if (S_ISDIR(st.st_mode)) {
            tree.push_back(shown + "/");
            for (const std::string& below : TreeBelow(full, shown + "/"))
                tree.push_back(below);
        } else if (S_ISLNK(st.st_mode) && (n = readlink(full.c_str(), target, sizeof target)) > 0) {
            tree.push_back(shown + " -> " + std::string(target, static_cast<size_t>(n)));
        } else if (S_ISREG(st.st_mode)) {
            tree.push_back(shown + ": " + ReadFile(full));
        } else {
            tree.push_back(shown);
        }
    }
    return tree;
}

// A move to another file system removes only what it copied, and only as it
// was copied: an entry that appears, grows or is replaced while the copy runs
// stays in the source, and so do the folders above it; the first one left is
// named, with no error of the system's.
TEST(MoveTree, AcrossFileSystemsRemovesOnlyWhatItCopied) {
    struct Case {
        const char* what;
        std::string name;
        // Called as each file's bytes begin, with the source directory and
        // the file's path in it.
        std::function<void(const std::string& from, const std::string& file)> meanwhile;
        // Named by the move ("" when all went): inside the tree, or with a
        // leading "/" below the source directory.
        std::string left;
        std::vector<std::string> source; // what stays of the source afterwards
    };
    auto Append = [](const std::string& path, const char* more) {
        FILE* f = fopen(path.c_str(), "a");
        ASSERT_NE(f, nullptr);
        fputs(more, f);
        fclose(f);
    };
    std::vector<Case> cases = {
        {"nothing changes",
         "m/",
         nullptr,
         "",
         {"f: f", "link -> target", "target/", "target/t: t"}},
        {"a link to a folder, as the link",
         "link",
         nullptr,
         "",
         {"f: f", "m/", "m/a: a", "m/b: b", "m/link -> ../target", "m/pipe", "m/sub/", "m/sub/s: s",
          "target/", "target/t: t"}},
        {"a file appears",
         "m/",
         [&](const std::string& from, const std::string& file) {
             if (file == "m/a")
                 Append(from + "/m/new", "new");
         },
         "m/new",
         {"f: f", "link -> target", "m/", "m/new: new", "target/", "target/t: t"}},
        {"a file grows",
         "m/",
         [&](const std::string& from, const std::string& file) {
             if (file == "m/a")
                 Append(from + "/m/a", " and more");
         },
         "m/a",
         {"f: f", "link -> target", "m/", "m/a: a and more", "target/", "target/t: t"}},
        {"a copied file is replaced",
         "m/",
         [&](const std::string& from, const std::string& file) {
             if (file == "m/b") {
                 Append(from + "/m/other", "A");
                 ASSERT_EQ(rename((from + "/m/other").c_str(), (from + "/m/a").c_str()), 0);
             }
         },
         "m/a",
         {"f: f", "link -> target", "m/", "m/a: A", "target/", "target/t: t"}},
        {"a moved file grows",
         "f",
         [&](const std::string& from, const std::string& file) { Append(from + "/" + file, "!"); },
         "/f",
         {"f: f!", "link -> target", "m/", "m/a: a", "m/b: b", "m/link -> ../target", "m/pipe",
          "m/sub/", "m/sub/s: s", "target/", "target/t: t"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScopedTmpfs fs("1m");
        if (!fs.Mounted())
            GTEST_SKIP() << "cannot mount a tmpfs (needs root)";
        ScratchDir dir;
        dir.Dir("from/m/sub");
        dir.File("from/f", "f");
        dir.File("from/m/a", "a");
        dir.File("from/m/b", "b");
        dir.File("from/m/sub/s", "s");
        ASSERT_EQ(mkfifo((dir / "from/m/pipe").c_str(), 0600), 0);
        dir.Dir("from/target");
        dir.File("from/target/t", "t");
        dir.Link("../target", "from/m/link");
        dir.Link("target", "from/link");
        std::string from = dir / "from";
        Observer observer;
        observer.fileStarted = [&](const std::string& source, off_t) {
            if (c.meanwhile)
                c.meanwhile(from, source.substr(from.size() + 1));
        };
        Failure failure = MoveTree(fs.Path(), from, c.name, observer);
        if (c.left.empty()) {
            EXPECT_FALSE(Failed(failure)) << Described(failure);
        } else {
            std::string left = c.left[0] == '/' ? from + c.left : c.left;
            EXPECT_EQ(Described(failure), Described(Fail(FailureKind::SourceLeft, left)));
            EXPECT_EQ(failure.error, 0);
        }
        EXPECT_EQ(TreeBelow(from), c.source);
        EXPECT_TRUE(Exists(fs / EntryName(c.name)));
    }
}

// The check that a directory is not copied into its own subtree cannot be
// made without descriptors: the copy is refused then, naming where it was to
// go and why, rather than nesting into itself until the card is full.
TEST(CopyTree, RefusesWhenItCannotTellTheTargetIsNotInsideTheSource) {
    ScratchDir dir;
    dir.Dir("a/sub");
    dir.File("a/file", "x");
    std::string into = dir / "a/sub";
    dir.Dir("elsewhere");
    EXPECT_TRUE(InChild(
        [&] {
            close_range(3, ~0u, 0);
            // A copy with descriptors to spare first, so that nothing the
            // program runs on (the sanitizers' own checks) needs one later.
            if (Failed(CopyTree(dir / "elsewhere", dir.Path(), "a/", Observer())))
                return false;
            // Descriptors for the two pane folders and one more: enough to
            // add up the space, not to climb from the target to the root.
            struct rlimit limit = {6, 6};
            setrlimit(RLIMIT_NOFILE, &limit);
            Failure failure = CopyTree(into, dir.Path(), "a/", Observer());
            return Expect(failure.kind == FailureKind::Walk, Described(failure)) &&
                   Expect(failure.path == into, failure.path) &&
                   Expect(failure.error == EMFILE, std::to_string(failure.error));
        },
        0, false));
    EXPECT_EQ(rmdir(into.c_str()), 0) << "something was left in the target";
}

// A move within one file system whose flush fails has moved all the same,
// and says the card did not confirm it.
TEST(MoveTree, SaysWhenTheCardDidNotConfirmTheRename) {
    KernelCalls calls = {};
    calls.flushFileSystem = [](int) {
        errno = EIO;
        return -1;
    };
    ScopedKernelCalls seam(calls);
    ScratchDir dir;
    dir.Dir("a");
    dir.Dir("b");
    dir.File("a/file", "data");
    Failure failure = MoveTree(dir / "b", dir / "a", "file", Observer());
    EXPECT_EQ(Described(failure), Described(Fail(FailureKind::MovedUnconfirmed, dir / "b/file")));
    EXPECT_EQ(failure.error, EIO);
    EXPECT_EQ(ReadFile(dir / "b/file"), "data");
    EXPECT_FALSE(Exists(dir / "a/file"));
}

// The kernel's copy may end early (a file system's bug, a file that shrank
// and grew again): only a read that finds nothing ends the file.
TEST(CopyTree, ConfirmsTheEndOfAFileWithARead) {
    KernelCalls calls = {};
    calls.copyRange = [](int in, int out, size_t length) -> ssize_t {
        if (lseek(in, 0, SEEK_CUR) >= static_cast<off_t>(BlockSize))
            return 0;
        return KernelCopyRange(in, out, length);
    };
    ScopedKernelCalls seam(calls);
    ScratchDir dir;
    dir.Dir("to");
    std::string bytes = PatternBytes(3 * BlockSize + 5, 7);
    dir.File("f", bytes);
    EXPECT_FALSE(Failed(CopyTree(dir / "to", dir.Path(), "f", Observer())));
    EXPECT_EQ(ReadFile(dir / "to/f"), bytes);
}

// A source that grows or shrinks while it is copied, after the copy has
// read its size: the copy ends where the file ends then, not at the size it
// had as it was opened, by either of the kernel's copies and by reads and
// writes.
std::string Changing; // the file the first call to the kernel's copies changes
off_t ChangedTo = 0;  // its new size
std::string ChangedBytes;

void ChangeOnce() {
    if (Changing.empty())
        return;
    if (ChangedTo > static_cast<off_t>(ChangedBytes.size())) {
        std::string more = PatternBytes(static_cast<size_t>(ChangedTo) - ChangedBytes.size(), 3);
        int fd = open(Changing.c_str(), O_WRONLY | O_APPEND);
        EXPECT_EQ(write(fd, more.data(), more.size()), static_cast<ssize_t>(more.size()));
        close(fd);
        ChangedBytes += more;
    } else {
        ChangedBytes.resize(static_cast<size_t>(ChangedTo));
        EXPECT_EQ(truncate(Changing.c_str(), ChangedTo), 0);
    }
    Changing.clear();
}

TEST(CopyTree, CopiesAFileThatChangesSizeAsItEndsThen) {
    struct Case {
        const char* what;
        size_t size;
        off_t changedTo;
    } cases[] = {
        {"a small file grown", 5000, 9000},
        {"a small file shrunk", 5000, 1000},
        {"grown by blocks", BlockSize + 1, 3 * static_cast<off_t>(BlockSize) + 7},
        {"shrunk by blocks", 2 * BlockSize, 100},
    };
    enum class Way { CopyRange, SendFile, ReadWrite };
    for (Way way : {Way::CopyRange, Way::SendFile, Way::ReadWrite}) {
        KernelCalls calls = {};
        calls.copyRange = way == Way::CopyRange ? [](int in, int out, size_t length) {
            ChangeOnce();
            return KernelCopyRange(in, out, length);
        } : [](int, int, size_t) -> ssize_t {
            ChangeOnce();
            errno = EXDEV;
            return -1;
        };
        if (way == Way::ReadWrite)
            calls.sendFile = [](int, int, size_t) -> ssize_t {
                errno = EINVAL;
                return -1;
            };
        ScopedKernelCalls seam(calls);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (way == Way::CopyRange  ? ", copy_file_range"
                                                : way == Way::SendFile ? ", sendfile"
                                                                       : ", reads and writes"));
            ScratchDir dir;
            dir.Dir("to");
            ChangedBytes = PatternBytes(c.size, 5);
            dir.File("f", ChangedBytes);
            Changing = dir / "f";
            ChangedTo = c.changedTo;
            Failure failure = CopyTree(dir / "to", dir.Path(), "f", Observer());
            EXPECT_TRUE(Changing.empty()) << "the file was not changed";
            EXPECT_FALSE(Failed(failure)) << Described(failure, ErrorShown::Yes);
            EXPECT_TRUE(ReadFile(dir / "to/f") == ChangedBytes)
                << ReadFile(dir / "to/f").size() << " bytes of " << ChangedBytes.size();
        }
    }
}

// The type bits of an entry's status, or 0 when there is none.
mode_t TypeOf(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0 ? st.st_mode & S_IFMT : 0;
}

bool MakeSocket(const std::string& path) {
    return mknod(path.c_str(), S_IFSOCK | 0644, 0) == 0;
}

// Trees that once ended the program, were cut off half done or refused: each
// is copied and then deleted, in a child of its own.
TEST(Walks, CopyAndDeleteWhatOnceEndedOrStoppedThem) {
    struct Case {
        const char* what;
        std::function<bool(const ScratchDir&)> make; // false: skip it, said why
        std::function<bool(const ScratchDir&)> copied;
        rlim_t files = 0;
        bool unprivileged = false;
        FailureKind failure = FailureKind::None; // of both the copy and the delete
        std::string failedAt;                    // its path
        int error = 0;
    };
    std::string longName(200, 'n');
    std::vector<Case> cases = {
        {"a folder of 300 entries",
         [](const ScratchDir& d) {
             for (int i = 0; i < 150; i++) {
                 d.Dir("from/tree/big/d" + std::to_string(i));
                 d.File("from/tree/big/f" + std::to_string(i), std::to_string(i));
             }
             return true;
         },
         [](const ScratchDir& d) {
             bool all = true;
             for (int i = 0; i < 150; i++)
                 all = all && Exists(d / "to/tree/big/d" + std::to_string(i)) &&
                       ReadFile(d / "to/tree/big/f" + std::to_string(i)) == std::to_string(i);
             return Expect(all, "every entry copied");
         },
         0, false, FailureKind::None, "", 0},
        {"a tree deeper than 4,096 bytes",
         [&](const ScratchDir& d) {
             MakeChain(d / "from/tree", 25, longName);
             return true;
         },
         [&](const ScratchDir& d) {
             return Expect(ChainDepth(d / "to/tree", longName) == 25, "25 levels");
         },
         0, false, FailureKind::None, "", 0},
        {"5,000 levels with 256 descriptors",
         [](const ScratchDir& d) {
             MakeChain(d / "from/tree", 5000, "d");
             return true;
         },
         [](const ScratchDir& d) {
             return Expect(ChainDepth(d / "to/tree", "d") == 5000, "5,000 levels");
         },
         256, false, FailureKind::None, "", 0},
        {"a FIFO and a socket",
         [](const ScratchDir& d) {
             return mkfifo((d / "from/tree/pipe").c_str(), 0640) == 0 &&
                    MakeSocket(d / "from/tree/socket");
         },
         [](const ScratchDir& d) {
             return Expect(TypeOf(d / "to/tree/pipe") == S_IFIFO, "a FIFO") &&
                    Expect(TypeOf(d / "to/tree/socket") == S_IFSOCK, "a socket");
         },
         0, false, FailureKind::None, "", 0},
        {"a device node",
         [](const ScratchDir& d) {
             if (mknod((d / "from/tree/null").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0)
                 return true;
             printf("skipped: a device node, mknod needs CAP_MKNOD here\n");
             return false;
         },
         [](const ScratchDir& d) {
             struct stat st;
             return Expect(stat((d / "to/tree/null").c_str(), &st) == 0 && S_ISCHR(st.st_mode) &&
                               st.st_rdev == makedev(1, 3),
                           "the same device");
         },
         0, false, FailureKind::None, "", 0},
        {"an unreadable folder, as a user",
         [](const ScratchDir& d) {
             d.Dir("from/tree/a");
             d.File("from/tree/a/x", "x");
             d.Dir("from/tree/locked");
             d.File("from/tree/z", "z");
             if (chmod((d / "from/tree/locked").c_str(), 0) != 0)
                 return false;
             return true;
         },
         [](const ScratchDir& d) {
             return Expect(NamesIn(d / "to").empty(), "nothing left under any name");
         },
         0, true, FailureKind::Walk, "tree/locked", EACCES},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir;
        dir.Dir("from/tree");
        dir.Dir("to");
        if (!c.make(dir))
            continue;
        if (c.unprivileged) {
            ASSERT_EQ(system(("chown -R 65534:65534 '" + dir.Path() + "'").c_str()), 0);
        }
        auto failedAsExpected = [&](const Failure& f) {
            return Expect(f.kind == c.failure && f.path == c.failedAt && f.error == c.error,
                          "the failure " + Described(f) + " " + std::to_string(f.error));
        };
        EXPECT_TRUE(InChild(
            [&] {
                return failedAsExpected(CopyTree(dir / "to", dir / "from", "tree/", Observer())) &&
                       c.copied(dir);
            },
            c.files, c.unprivileged));
        EXPECT_TRUE(InChild(
            [&] {
                Failure f = RemoveTree(dir / "from", "tree/", Observer());
                return failedAsExpected(f) &&
                       Expect(Exists(dir / "from/tree") == Failed(f), "the tree gone") &&
                       Expect(!Failed(f) || !Exists(dir / "from/tree/a"), "what came before gone");
            },
            c.files, c.unprivileged));
        chmod((dir / "from/tree/locked").c_str(), 0755);
        // Deeper than nftw, and so ScratchDir, can go.
        ASSERT_EQ(system(("rm -rf '" + dir / "from" + "' '" + dir / "to" + "'").c_str()), 0);
    }
}

// A pane's directory is only passed through: a folder a user may write and
// search but not read, a drop box, takes a copy, and gives up an entry.
TEST(Walks, APaneFolderNeedsNoRightToBeRead) {
    ScratchDir dir;
    dir.Dir("from/tree");
    dir.File("from/tree/a", "a");
    dir.Dir("box");
    dir.File("box/old", "o");
    ASSERT_EQ(system(("chown -R 65534:65534 '" + dir.Path() + "'").c_str()), 0);
    ASSERT_EQ(chmod((dir / "box").c_str(), 0333), 0);
    EXPECT_TRUE(InChild(
        [&] {
            Failure copied = CopyTree(dir / "box", dir / "from", "tree/", Observer());
            Failure removed = RemoveTree(dir / "box", "old", Observer());
            return Expect(!Failed(copied), "copied: " + Described(copied)) &&
                   Expect(!Failed(removed), "removed: " + Described(removed)) &&
                   Expect(ReadFile(dir / "box/tree/a") == "a", "the copy");
        },
        0, true));
    chmod((dir / "box").c_str(), 0755);
    EXPECT_FALSE(Exists(dir / "box/old"));
}

} // namespace
