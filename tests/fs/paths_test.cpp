/*
 * Runs BaseName over paths with trailing, doubled or no slashes, then at the edge of its buffer,
 * where a name either just fits or ends the program.
 */
#include "fs/paths.h"

#include "fs/listing.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

TEST(BaseName, GivesTheLastComponentWithoutTrailingSlashes) {
    struct Case {
        const char* path;
        const char* name;
    } cases[] = {
        {"/mnt/sd/file.txt", "file.txt"},
        {"file", "file"},
        {"/a/dir/", "dir"},
        {"/a//dir//", "dir"},
        {"/a/dir//sub//", "sub"},
        {"", ""},
        {"/", ""},
        {"///", ""},
    };
    for (const Case& c : cases) {
        char buffer[PathMax];
        BaseName(buffer, c.path, sizeof buffer);
        EXPECT_STREQ(buffer, c.name) << "path \"" << c.path << "\"";
    }
    // Three letters and the terminating null fill the four bytes exactly.
    char small[4];
    BaseName(small, "/x/abc/", sizeof small);
    EXPECT_STREQ(small, "abc");
}

TEST(BaseNameDeathTest, EndsTheProgramWhenTheNameDoesNotFit) {
    // Death tests match only stderr, so the child sends stdout there too; "abcd" needs five bytes.
    EXPECT_EXIT(
        {
            dup2(2, 1);
            char small[4];
            BaseName(small, "/x/abcd", sizeof small);
        },
        testing::ExitedWithCode(1), "^error: BaseName\\(\\) buffer full\n$");
}

} // namespace
