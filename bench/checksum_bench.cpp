// bench_checksums FILE: the size, CRC32, MD5 and SHA-1 of the file, as the
// "Checksums" item reads them (ChecksumOf), printed one per line. bench/run.sh
// times it against md5sum and sha1sum of the same file run one after the other.

#include "fs/checksum.h"

#include <fcntl.h>
#include <unistd.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: bench_checksums FILE\n");
        return 2;
    }
    int fd = open(argv[1], O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        perror(argv[1]);
        return 1;
    }
    posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    Checksums sums;
    int error = ChecksumOf(fd, sums);
    close(fd);
    if (error != 0) {
        fprintf(stderr, "%s: %s\n", argv[1], strerror(error));
        return 1;
    }
    printf("size %" PRIu64 "\ncrc32 %s\nmd5 %s\nsha1 %s\n", sums.size, LowerHex(sums.crc32).c_str(),
           LowerHex(sums.md5, sizeof sums.md5).c_str(),
           LowerHex(sums.sha1, sizeof sums.sha1).c_str());
    return 0;
}
