// Slot files rewritten in place: whatever a cut leaves of a write (any mix of
// the sectors before it and after it, a kill in the middle of it), the
// reader takes the contents before the write or the whole new ones.

#include "fs/slot_file.h"

#include "fs/kernel.h"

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
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

std::string Bytes(const std::string& path) {
    std::string bytes;
    if (FILE* f = fopen(path.c_str(), "rb")) {
        char block[4096];
        size_t n;
        while ((n = fread(block, 1, sizeof block, f)) > 0)
            bytes.append(block, n);
        fclose(f);
    }
    return bytes;
}

void Put(const std::string& path, const std::string& bytes) {
    FILE* f = fopen(path.c_str(), "wb");
    ASSERT_TRUE(f);
    ASSERT_EQ(fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
    fclose(f);
}

std::string Contents(size_t size, char seed) {
    std::string bytes(size, ' ');
    for (size_t i = 0; i < size; i++)
        bytes[i] = static_cast<char>(seed + i % 61);
    return bytes;
}

// What the reader takes from the file whose bytes are these.
std::string ReadOf(const ScratchDir& dir, const std::string& bytes) {
    std::string path = dir / "cut";
    Put(path, bytes);
    SlotFile file{path};
    std::string contents;
    return ReadSlotFile(file, contents) == 0 ? contents : "(nothing)";
}

} // namespace

// Each write of a row, in place or growing the file, cut so that every
// sector of 512 bytes it changed is old or new (all of them where they are
// few, a random thousand mixes where they are many) and the size the old
// one or the new one: only the mix with every sector and the size new reads
// as the new contents, every other one as those before.
TEST(SlotFile, ACutWriteLeavesTheContentsBeforeOrTheWholeNewOnes) {
    ScratchDir dir;
    std::string path = dir / "slots";
    SlotFile file{path};
    std::vector<std::string> writes = {
        Contents(100, 'a'),   // makes the file, two slots of 4 KiB
        Contents(1500, 'b'),  // in place
        Contents(1200, 'c'),  // in place, over the first
        Contents(9000, 'd'),  // grows the file to two slots of 16 KiB
        Contents(700, 'e'),   // in place at the start, over an old slot
        Contents(16000, 'f'), // grows again, the newest slot in the middle
    };
    std::mt19937 pick(7);
    ASSERT_EQ(WriteSlotFile(file, writes[0]), 0);
    for (size_t w = 1; w < writes.size(); w++) {
        SCOPED_TRACE("write " + std::to_string(w));
        std::string before = Bytes(path);
        ASSERT_EQ(WriteSlotFile(file, writes[w]), 0);
        std::string after = Bytes(path);
        ASSERT_EQ(ReadOf(dir, after), writes[w]);
        std::vector<size_t> changed;
        for (size_t at = 0; at < after.size(); at += 512)
            if (at >= before.size() ||
                before.compare(at, 512, after, at, std::min<size_t>(512, after.size() - at)) != 0)
                changed.push_back(at);
        {
            // Cut with the new size only: the next write, too, leaves the
            // slot read until then as it was.
            std::string cut = before;
            cut.resize(after.size(), '\0');
            Put(dir / "cut", cut);
            SlotFile again{dir / "cut"};
            std::string was;
            ASSERT_EQ(ReadSlotFile(again, was), 0);
            ASSERT_EQ(was, writes[w - 1]);
            off_t kept = again.newest;
            ASSERT_EQ(WriteSlotFile(again, "next"), 0);
            std::string next = Bytes(dir / "cut");
            size_t length = was.size() + 100; // with its first and end lines
            EXPECT_EQ(next.compare(static_cast<size_t>(kept), length, cut,
                                   static_cast<size_t>(kept), length),
                      0);
            EXPECT_EQ(ReadOf(dir, next), "next");
        }
        bool all = changed.size() <= 10;
        unsigned long mixes = all ? 1ul << changed.size() : 1000;
        for (bool newSize : {false, true})
            for (unsigned long mix = 0; mix < mixes; mix++) {
                std::string cut = before;
                cut.resize(after.size(), '\0');
                bool allNew = true;
                for (size_t i = 0; i < changed.size(); i++) {
                    bool fresh = all ? (mix >> i & 1) != 0 : pick() % 2 == 0;
                    if (!all && mix == 0)
                        fresh = true; // the whole write, once
                    allNew = allNew && fresh;
                    if (fresh)
                        cut.replace(changed[i], std::min<size_t>(512, after.size() - changed[i]),
                                    after, changed[i], 512);
                }
                if (!newSize)
                    cut.resize(before.size());
                bool whole = allNew && (newSize || after.size() == before.size());
                ASSERT_EQ(ReadOf(dir, cut), whole ? writes[w] : writes[w - 1])
                    << "mix " << mix << (newSize ? ", the new size" : ", the old size");
            }
    }
}

// A writer killed at random moments, each write of its own length: the
// reader takes the last write that returned or the one after it, whole.
TEST(SlotFile, AKillInTheMiddleOfAWriteLeavesTheLastOneOrTheNext) {
    std::mt19937 pick(11);
    for (int round = 0; round < 20; round++) {
        ScratchDir dir;
        std::string path = dir / "slots";
        int done[2];
        ASSERT_EQ(pipe(done), 0);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(done[0]);
            SlotFile file{path};
            std::string ignored;
            ReadSlotFile(file, ignored);
            std::mt19937 sizes(static_cast<unsigned>(round));
            for (unsigned n = 1;; n++) {
                std::string text = std::to_string(n) + " " + Contents(sizes() % 200000, 'k');
                if (WriteSlotFile(file, text) != 0)
                    _exit(1);
                if (write(done[1], &n, sizeof n) != sizeof n)
                    _exit(1);
            }
        }
        close(done[1]);
        usleep(1000 + pick() % 20000);
        kill(child, SIGKILL);
        int status;
        waitpid(child, &status, 0);
        unsigned last = 0, n;
        while (read(done[0], &n, sizeof n) == sizeof n)
            last = n;
        close(done[0]);
        SlotFile file{path};
        std::string contents;
        int error = ReadSlotFile(file, contents);
        if (last == 0 && error != 0)
            continue; // killed before its first write was whole
        ASSERT_EQ(error, 0) << "round " << round;
        unsigned got = static_cast<unsigned>(std::stoul(contents));
        EXPECT_TRUE(got == last || got == last + 1) << got << " after " << last;
        std::mt19937 sizes(static_cast<unsigned>(round));
        for (unsigned i = 1; i < got; i++)
            sizes();
        EXPECT_EQ(contents, std::to_string(got) + " " + Contents(sizes() % 200000, 'k'));
    }
}

std::vector<std::string> Flushes;

// On FAT a file's flush writes its entry and then the allocation table: a
// write that makes or grows the file flushes its folder first, which writes
// the table while the entry still holds the old size; one in place flushes
// the file alone.
TEST(SlotFile, AWriteThatAllocatesFlushesTheFolderBeforeTheFile) {
    ScratchDir dir;
    KernelCalls calls = {};
    calls.flushDirectory = [](int fd) {
        Flushes.push_back("folder");
        return KernelFlushDirectory(fd);
    };
    calls.flushFileData = [](int fd) {
        Flushes.push_back("file");
        return KernelFlushFileData(fd);
    };
    ScopedKernelCalls seam(calls);
    SlotFile file{dir / "slots"};
    struct Write {
        const char* what;
        size_t size;
        std::vector<std::string> flushes;
    } writes[] = {
        {"made", 10, {"folder", "file"}},         {"in place", 20, {"file"}},
        {"in place again", 30, {"file"}},         {"grown", 9000, {"folder", "file"}},
        {"in place after growing", 40, {"file"}},
    };
    for (const Write& w : writes) {
        SCOPED_TRACE(w.what);
        Flushes.clear();
        ASSERT_EQ(WriteSlotFile(file, Contents(w.size, 'w')), 0);
        EXPECT_EQ(Flushes, w.flushes);
    }
}

// Nothing but a slot file is read as one, and only a regular file is
// written; the checksum is the one cksum prints, so that scripts can check
// a slot too.
TEST(SlotFile, TellsWhatIsNoSlotFileAndChecksAsCksumDoes) {
    ScratchDir dir;
    SlotFile missing{dir / "missing"};
    std::string contents;
    EXPECT_EQ(ReadSlotFile(missing, contents), ENOENT);
    dir.File("older", "travok journal 1\n");
    SlotFile older{dir / "older"};
    EXPECT_EQ(ReadSlotFile(older, contents), EILSEQ);
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
    SlotFile fifo{dir / "fifo"};
    EXPECT_EQ(ReadSlotFile(fifo, contents), EILSEQ);
    EXPECT_EQ(WriteSlotFile(fifo, "x"), -1);
    EXPECT_EQ(WriteSlotFile(older, std::string(SlotFileLimit + 1, 'x')), -1);
    EXPECT_EQ(errno, EFBIG);

    for (const std::string& bytes :
         {std::string(), std::string("123456789"), Contents(5000, 'z')}) {
        Put(dir / "summed", bytes);
        FILE* sum = popen(("cksum <" + (dir / "summed")).c_str(), "r");
        ASSERT_TRUE(sum);
        unsigned long crc = 0, length = 0;
        ASSERT_EQ(fscanf(sum, "%lu %lu", &crc, &length), 2);
        pclose(sum);
        EXPECT_EQ(PosixChecksum(bytes), crc) << bytes.size() << " bytes";
    }
}
