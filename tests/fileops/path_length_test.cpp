// The length rule of a joined path, at its boundary: a directory and a name
// whose lengths add up to 2046 are joined, at 2047 the join is refused. Only a
// move joins them; copy and delete go through descriptors and take both.

#include "fileops/copy.h"
#include "fileops/delete.h"
#include "fileops/move.h"
#include "fs/listing.h"
#include "support/popup_record.h"
#include "support/scratch_dir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>

namespace {

// Makes nested directories under dir/branch whose absolute path is exactly
// length characters long, and returns that path.
std::string DeepDirectory(const ScratchDir& dir, const std::string& branch, size_t length) {
    std::string path = dir / branch;
    mkdir(path.c_str(), 0755);
    while (path.size() < length) {
        size_t room = length - path.size() - 1;
        size_t take = std::min<size_t>(200, room);
        if (room > take && room - take < 2)
            take = 150; // leave room for a slash and at least one character
        path += "/" + std::string(take, 'd');
        mkdir(path.c_str(), 0755);
    }
    return path;
}

TEST(PathLength, AMoveJoinsUpTo2046AndRefuses2047) {
    using Operation = std::function<int(const std::string& into, const std::string& from,
                                        const std::string& name)>;
    struct Case {
        const char* what;
        bool deepInto, deepFrom; // which directory's join is at the boundary
        Operation operation;
        bool moves;   // the source is gone afterwards
        bool lands;   // and the entry is in the other directory
        bool bounded; // refuses the longer join
    } cases[] = {
        {"delete", false, true,
         [](auto&, auto& from, auto& name) { return DeleteEntry(from, name); }, true, false, false},
        {"move, destination", true, false, MoveEntry, true, true, true},
        {"move, source", false, true, MoveEntry, true, true, true},
        {"copy, destination", true, false, CopyEntry, false, true, false},
        {"copy, source", false, true, CopyEntry, false, true, false},
    };
    const size_t deep = 1946;
    int n = 0;
    for (const Case& c : cases) {
        for (size_t length : {100, 101}) {
            SCOPED_TRACE(testing::Message() << c.what << ", name of " << length);
            ScratchDir dir;
            std::string into = c.deepInto ? DeepDirectory(dir, "into", deep) : dir / "into";
            std::string from = c.deepFrom ? DeepDirectory(dir, "from", deep) : dir / "from";
            mkdir(into.c_str(), 0755);
            mkdir(from.c_str(), 0755);
            std::string name(length, static_cast<char>('a' + n++ % 26));
            std::FILE* f = std::fopen((from + "/" + name).c_str(), "w");
            ASSERT_NE(f, nullptr);
            std::fclose(f);
            ASSERT_EQ((c.deepInto ? into : from).size() + name.size(), deep + length);

            Outcome out = RunRecorded([&] { return c.operation(into, from, name); });
            bool joined = deep + length <= 2046 || !c.bounded;
            EXPECT_EQ(out.result, joined ? 1 : 0);
            EXPECT_TRUE(ShowedMessages(out, joined ? std::vector<Message>{}
                                                   : std::vector<Message>{Fixed("path too long")}));
            EXPECT_EQ(Exists(from + "/" + name), !(joined && c.moves));
            EXPECT_EQ(Exists(into + "/" + name), joined && c.lands);
        }
    }
}

} // namespace
