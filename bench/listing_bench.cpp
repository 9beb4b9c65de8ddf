// The cost of listing a directory of 1,000, 20,000 and 100,000 entries (names
// of 12 to 19 bytes, half of them directories): the time of ListDirectory
// against one bare opendir/readdir/closedir pass over the same directory in
// the same run, and the heap a pane keeps for its listing and holds at the
// peak of listing it again (the old listing stays until the new one is made);
// and the same listings in natural order against byte order.
// The heap is counted by replacing operator new and delete, which is where
// every byte of a listing comes from.

#include "fs/listing.h"

#include <dirent.h>
#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

namespace {

size_t Live = 0;
size_t Peak = 0;

} // namespace

void* operator new(size_t size) {
    void* p = malloc(size);
    if (!p)
        throw std::bad_alloc();
    Live += malloc_usable_size(p);
    Peak = std::max(Peak, Live);
    return p;
}

void operator delete(void* p) noexcept {
    if (p)
        Live -= malloc_usable_size(p);
    free(p);
}

void operator delete(void* p, size_t) noexcept {
    operator delete(p);
}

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

// Names of 12 to 19 bytes, every second one a directory.
void MakeDirectory(const std::string& dir, int entries) {
    unsigned seed = 12345;
    for (int i = 0; i < entries; i++) {
        std::string name;
        size_t length = 12 + i % 8;
        while (name.size() < length) {
            seed = seed * 1103515245 + 12345;
            name += static_cast<char>('a' + (seed >> 16) % 26);
        }
        std::string path = dir + "/" + name;
        if (i % 2 == 0)
            mkdir(path.c_str(), 0755);
        else
            close(open(path.c_str(), O_CREAT | O_WRONLY, 0644));
    }
}

template <typename Work> double Milliseconds(Work work) {
    auto start = Clock::now();
    work();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main() {
    const char* base = getenv("BENCH_DIR");
    std::string pattern = std::string(base ? base : "/tmp") + "/travok-listing-XXXXXX";
    if (!mkdtemp(&pattern[0]))
        return 1;
    std::string root = pattern;
    long sink = 0;
    std::vector<double> naturalRatios, naturalTimes;
    printf("%9s %9s %12s %9s %7s %12s %12s\n", "entries", "listed", "ListDirectory", "bare pass",
           "ratio", "kept/pane", "refresh peak");
    for (int entries : {1000, 20000, 100000}) {
        std::string dir = root + "/" + std::to_string(entries);
        mkdir(dir.c_str(), 0755);
        MakeDirectory(dir, entries);

        // Taking turns, so that all see the same caches; the median of each.
        int trials = entries >= 100000 ? 21 : 41;
        std::vector<double> bare, listing, natural;
        EntryList list;
        for (int t = 0; t < trials; t++) {
            bare.push_back(Milliseconds([&] { sink += BarePass(dir); }));
            listing.push_back(Milliseconds([&] { sink += ListDirectory(dir, list); }));
            natural.push_back(
                Milliseconds([&] { sink += ListDirectory(dir, list, ListOrder::Natural); }));
        }
        naturalRatios.push_back(Median(natural) / Median(listing));
        naturalTimes.push_back(Median(natural));

        list.clear();
        list.names.shrink_to_fit();
        list.offsets.shrink_to_fit();
        size_t empty = Live;
        ListDirectory(dir, list);
        size_t kept = Live - empty;
        Peak = Live;
        ListDirectory(dir, list); // a refresh: the pane's old listing is still there
        size_t peak = Peak - empty;

        double b = Median(bare), l = Median(listing);
        printf("%9d %9zu %10.2f ms %6.2f ms %7.2f %6.2f MiB %6.2f MiB   (%.1f and %.1f bytes "
               "an entry)\n",
               entries + 1, list.size(), l, b, l / b, kept / 1048576.0, peak / 1048576.0,
               double(kept) / list.size(), double(peak) / list.size());
    }
    printf("targets at 100,000 entries: at most 1.75 x the bare pass, 4 MiB kept per pane, "
           "10 MiB at the peak\n");
    // 100,000 names where natural order has numbers to compare: photos,
    // saves and folders numbered from 1 to 25,000, in mixed case.
    {
        std::string dir = root + "/numbered";
        mkdir(dir.c_str(), 0755);
        for (int i = 0; i < 100000; i++) {
            char name[64];
            snprintf(name, sizeof name,
                     i % 4 == 0   ? "IMG_%d.JPG"
                     : i % 4 == 1 ? "img_%d (2).jpg"
                     : i % 4 == 2 ? "Game %d.sav"
                                  : "disc%d",
                     i / 4 + 1);
            std::string path = dir + "/" + name;
            if (i % 4 == 3)
                mkdir(path.c_str(), 0755);
            else
                close(open(path.c_str(), O_CREAT | O_WRONLY, 0644));
        }
        std::vector<double> listing, natural;
        EntryList list;
        for (int t = 0; t < 21; t++) {
            listing.push_back(Milliseconds([&] { sink += ListDirectory(dir, list); }));
            natural.push_back(
                Milliseconds([&] { sink += ListDirectory(dir, list, ListOrder::Natural); }));
        }
        naturalRatios.push_back(Median(natural) / Median(listing));
        naturalTimes.push_back(Median(natural));
        if (list.size() != 100001)
            printf("numbered: %zu entries listed, not 100,001\n", list.size());
    }
    // The same listings in natural order, against byte order.
    const char* sizes[] = {"1,001 entries", "20,001 entries", "100,001 entries",
                           "100,001 numbered"};
    for (size_t i = 0; i < naturalRatios.size(); i++)
        printf("natural order, %16s: %8.2f ms, %.2f x byte order\n", sizes[i], naturalTimes[i],
               naturalRatios[i]);
    printf("target at 100,000 entries: natural order at most 1.3 x byte order\n");

    std::string clean = "rm -rf '" + root + "'";
    return system(clean.c_str()) == 0 && sink > 0 ? 0 : 1;
}
