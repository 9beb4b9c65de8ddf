/*
 * Checks ChecksumOf against gzip, md5sum and sha1sum, run through the shell on the same scratch
 * files, so the expected sums come from independent code. SumFile opens a path and passes the
 * descriptor on, while FirstWordOf cuts each tool's output down to the bare sum. A second test
 * follows the progress callback block by block and checks the results of a stopped and a failed
 * read.
 */
#include "fs/checksum.h"

#include "support/scratch_dir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

namespace {

// The first word the command prints for the file.
std::string FirstWordOf(const std::string& command) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    // A pipe that fails to open gives an empty string, which no hex sum equals, so the comparison
    // fails.
    if (!pipe)
        return out;
    char buffer[256];
    while (fgets(buffer, sizeof buffer, pipe))
        out += buffer;
    pclose(pipe);
    // md5sum and sha1sum print the file name after the sum; with no blank or newline found, the
    // whole output is kept.
    return out.substr(0, out.find_first_of(" \n"));
}

// The CRC32 as gzip writes it in its trailer, little-endian before the size.
std::string GzipCrc(const std::string& path) {
    // od reads the four bytes in the host's order, so this gives the right number only on a
    // little-endian machine. The path must hold no single quote.
    return FirstWordOf("gzip -1 -c '" + path + "' | tail -c 8 | od -An -tx4 -N4 | tr -d ' '");
}

struct Summed {
    int result;
    Checksums sums;
};

Summed SumFile(const std::string& path, const ReadProgress& progress = nullptr) {
    Summed summed;
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    // A failed open reports its errno through the same field as a failed sum, leaving the sums as
    // constructed.
    summed.result = fd < 0 ? errno : ChecksumOf(fd, summed.sums, progress);
    if (fd >= 0)
        close(fd);
    return summed;
}

TEST(ChecksumOf, GivesWhatCrc32Md5sumAndSha1sumGive) {
    ScratchDir dir;
    dir.File("empty");
    dir.File("one", "x");
    dir.File("mib-and-one", PatternBytes((1 << 20) + 1, 7));
    // Sparse: a hole, a few bytes, and a hole to its end.
    std::string sparse = dir / "sparse";
    {
        int fd = open(sparse.c_str(), O_CREAT | O_WRONLY, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(pwrite(fd, "data", 4, 5 << 20), 4);
        ASSERT_EQ(ftruncate(fd, (9 << 20) + 17), 0);
        close(fd);
    }
    struct Case {
        const char* name;
        uint64_t size;
    } cases[] = {
        {"empty", 0}, {"one", 1}, {"mib-and-one", (1 << 20) + 1}, {"sparse", (9 << 20) + 17}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = dir / c.name;
        Summed summed = SumFile(path);
        ASSERT_EQ(summed.result, 0);
        EXPECT_EQ(summed.sums.size, c.size);
        EXPECT_EQ(LowerHex(summed.sums.crc32), GzipCrc(path));
        EXPECT_EQ(LowerHex(summed.sums.md5, 16), FirstWordOf("md5sum '" + path + "'"));
        EXPECT_EQ(LowerHex(summed.sums.sha1, 20), FirstWordOf("sha1sum '" + path + "'"));
    }
    // The well-known sums of nothing.
    Summed empty = SumFile(dir / "empty");
    EXPECT_EQ(LowerHex(empty.sums.crc32), "00000000");
    EXPECT_EQ(LowerHex(empty.sums.md5, 16), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(LowerHex(empty.sums.sha1, 20), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
}

TEST(ChecksumOf, TellsEachBlockAndStopsWhenTold) {
    ScratchDir dir;
    // Five bytes short of three blocks, so the last block is a partial one.
    dir.File("three", PatternBytes(3 * ChecksumBlockSize - 5, 3));
    std::vector<size_t> blocks;
    Summed whole = SumFile(dir / "three", [&](size_t bytes) {
        blocks.push_back(bytes);
        return true;
    });
    ASSERT_EQ(whole.result, 0);
    EXPECT_EQ(blocks,
              (std::vector<size_t>{ChecksumBlockSize, ChecksumBlockSize, ChecksumBlockSize - 5}));

    int told = 0;
    // The first call returns true (1 < 2) and the second false, so the third block is never told.
    Summed stopped = SumFile(dir / "three", [&](size_t) { return ++told < 2; });
    EXPECT_EQ(stopped.result, ECANCELED);
    EXPECT_EQ(told, 2);
    EXPECT_EQ(stopped.sums.size, 0u); // untouched

    // A read that fails returns its error.
    int fd = open(dir.Path().c_str(), O_RDONLY | O_DIRECTORY);
    Checksums sums;
    EXPECT_EQ(ChecksumOf(fd, sums), EISDIR);
    close(fd);
}

} // namespace
