// The cost of listing a full directory (249 subdirectories with "../", 249
// files): CountEntries and ListDirectory together, against the floor of one
// bare opendir/readdir/closedir pass over the same directory.

#include "fs/listing.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

int BarePass(const std::string& path) {
    DIR* dir = opendir(path.c_str());
    int n = 0;
    while (readdir(dir))
        n++;
    closedir(dir);
    return n;
}

template <typename Work> double Microseconds(int rounds, Work work) {
    double best = 1e30;
    for (int trial = 0; trial < 5; trial++) {
        auto start = Clock::now();
        for (int i = 0; i < rounds; i++)
            work();
        double us = std::chrono::duration<double, std::micro>(Clock::now() - start).count();
        best = std::min(best, us / rounds);
    }
    return best;
}

} // namespace

int main() {
    char name[] = "/tmp/travok-listing-XXXXXX";
    if (!mkdtemp(name))
        return 1;
    std::string dir = name;
    for (int i = 0; i < 248; i++)
        mkdir((dir + "/directory " + std::to_string(i)).c_str(), 0755);
    for (int i = 0; i < 249; i++)
        std::ofstream(dir + "/file " + std::to_string(i) + ".txt");

    EntryList list;
    int sink = 0;
    double floor = Microseconds(2000, [&] { sink += BarePass(dir); });
    double listing = Microseconds(2000, [&] {
        sink += CountEntries(dir);
        ListDirectory(dir, list);
    });
    printf("listing: %zu entries, CountEntries + ListDirectory %.1f us, bare readdir pass %.1f "
           "us, ratio %.2f (target at most 3)\n",
           list.size(), listing, floor, listing / floor);

    std::string clean = "rm -rf '" + dir + "'";
    return system(clean.c_str()) == 0 && sink > 0 ? 0 : 1;
}
