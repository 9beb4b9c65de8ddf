// The space check walks the source once before the copy writes anything, so
// that a copy which cannot fit fails at once with both figures instead of
// filling the card first. It counts the files' data alone, and what it cannot
// read it leaves to the copy to report.

#include "engine/space.h"

#include "engine/walk.h"
#include "fs/kernel.h"
#include "fs/paths.h"

#include <fcntl.h>
#include <sys/statvfs.h>

#include <limits>

namespace {

// As the copy opens the source: a symbolic link is followed.
// O_NOATIME: adding up what a copy needs leaves the source's access times as
// they are, for the copy to carry over.
constexpr int SourceFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOATIME;

unsigned long long Rounded(off_t size, unsigned long long unit) {
    unsigned long long bytes = size > 0 ? static_cast<unsigned long long>(size) : 0;
    unsigned long long whole = bytes / unit + (bytes % unit != 0);
    if (whole > std::numeric_limits<unsigned long long>::max() / unit)
        return std::numeric_limits<unsigned long long>::max();
    return whole * unit;
}

void Add(unsigned long long& total, unsigned long long bytes) {
    total = bytes > std::numeric_limits<unsigned long long>::max() - total
                ? std::numeric_limits<unsigned long long>::max()
                : total + bytes;
}

} // namespace

namespace {

// Adds up every regular file's size; what cannot be read or entered counts
// nothing, and a way back up that is lost ends the count with what it has.
class SpaceVisitor : public TreeVisitor {
  public:
    explicit SpaceVisitor(unsigned long long unit) : unit(unit) {}

    Next Visit(Levels& levels, const WalkEntry& entry) override {
        if (entry.statusError != 0)
            return Next::Go;
        if (S_ISREG(entry.st.st_mode))
            Add(bytes, Rounded(entry.st.st_size, unit));
        else if (S_ISDIR(entry.st.st_mode) && entry.onTheWay == levels.size())
            return Next::Enter;
        return Next::Go;
    }
    Next NotEntered(Levels&, const WalkEntry&, int) override { return Next::Go; }
    Next LostWayUp(const std::string&, int) override { return Next::End; }

    unsigned long long unit;
    unsigned long long bytes = 0;
};

} // namespace

SpaceNeed NeededSpace(int from, const std::string& name, const struct stat& st,
                      unsigned long long unit, const Observer& observer) {
    SpaceNeed need;
    if (S_ISREG(st.st_mode))
        need.bytes = Rounded(st.st_size, unit);
    if (!S_ISDIR(st.st_mode))
        return need;
    SpaceVisitor count(unit);
    Failure failure = WalkTree({from, StatusPath(name), SourceFlags, true, name}, count, observer);
    need.bytes = count.bytes;
    need.stopped = failure.kind == FailureKind::Stopped;
    return need;
}

namespace {

unsigned long long FragmentSize(const struct statvfs& fs) {
    return fs.f_frsize ? fs.f_frsize : fs.f_bsize ? fs.f_bsize : 1;
}

// NoSpace with both figures when need bytes do not fit into what fs has free.
Failure Compare(const struct statvfs& fs, unsigned long long need, const std::string& name) {
    unsigned long long unit = FragmentSize(fs);
    unsigned long long available = static_cast<unsigned long long>(fs.f_bavail) * unit;
    if (fs.f_bavail != 0 && available / fs.f_bavail != unit)
        available = std::numeric_limits<unsigned long long>::max();
    if (need <= available)
        return {};
    Failure failure = Fail(FailureKind::NoSpace, name);
    failure.needed = need;
    failure.available = available;
    return failure;
}

} // namespace

Failure CheckSpace(int into, int from, const std::string& name, const struct stat& st,
                   const Observer& observer) {
    struct statvfs fs;
    if (FileSystemStatus(into, &fs) != 0)
        return {};
    SpaceNeed need = NeededSpace(from, name, st, FragmentSize(fs), observer);
    if (need.stopped)
        return Fail(FailureKind::Stopped, name);
    return Compare(fs, need.bytes, name);
}

Failure CheckBatchSpace(const std::string& destinationDirectory, const std::string& sourceDirectory,
                        const std::vector<std::string>& names, bool acrossOnly,
                        const Observer& observer) {
    Fd into(open(destinationDirectory.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    Fd from(open(sourceDirectory.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    struct statvfs fs;
    struct stat at;
    if (!into || !from || FileSystemStatus(into.get(), &fs) != 0 || fstat(into.get(), &at) != 0)
        return {}; // each entry's own copy finds out
    unsigned long long need = 0;
    for (const std::string& name : names) {
        struct stat st;
        if (fstatat(from.get(), StatusPath(name).c_str(), &st, 0) != 0)
            continue;
        if (acrossOnly && st.st_dev == at.st_dev)
            continue; // a rename, which takes no space
        SpaceNeed one = NeededSpace(from.get(), name, st, FragmentSize(fs), observer);
        if (one.stopped)
            return Fail(FailureKind::Stopped, name);
        Add(need, one.bytes);
    }
    return Compare(fs, need, names.empty() ? std::string() : names.front());
}
