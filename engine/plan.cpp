#include "engine/plan.h"

#include "engine/batch.h"
#include "engine/walk.h"
#include "fs/kernel.h"
#include "fs/paths.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

namespace {

// As the copy opens the source: a symbolic link is followed.
// O_NOATIME: planning a copy leaves the source's access times as they are,
// for the copy to carry over.
constexpr int SourceFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOATIME;

constexpr size_t NoClash = static_cast<size_t>(-1);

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

// FAT, the usual file system of memory cards, holds files of less than
// 4 GiB, no control characters and none of these in a name, and does not
// tell names apart by case.
constexpr off_t FatFileLimit = off_t{4} << 30;

bool FatCannotHold(const std::string& name) {
    for (unsigned char c : name)
        if (c < 0x20 || strchr("\"*/:<>?\\|", c))
            return true;
    return false;
}

// Names in FAT's sense: ASCII letters without their case.
std::string Folded(const char* name) {
    std::string folded = EntryName(name);
    for (char& c : folded)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return folded;
}

// For each entry of the list, the earlier entry whose name differs from its
// own only in case, or NoClash.
std::vector<size_t> CaseClashes(const EntryList& entries) {
    std::vector<std::string> folded(entries.size());
    std::vector<size_t> order(entries.size());
    for (size_t i = 0; i < entries.size(); i++) {
        folded[i] = Folded(entries[i]);
        order[i] = i;
    }
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return folded[a] != folded[b] ? folded[a] < folded[b] : a < b;
    });
    std::vector<size_t> clashes(entries.size(), NoClash);
    for (size_t k = 1; k < order.size(); k++)
        if (folded[order[k]] == folded[order[k - 1]])
            clashes[order[k]] =
                clashes[order[k - 1]] == NoClash ? order[k - 1] : clashes[order[k - 1]];
    return clashes;
}

// Adds up every regular file below the top and, on FAT, looks for what FAT
// cannot hold, in the copy's order. What cannot be read or entered counts
// nothing and is left to the copy to report; where the copy would stop first
// (such an entry, a link leading back), the FAT check ends there, and a way
// back up that is lost ends the count with what it has.
class PlanVisitor : public TreeVisitor {
  public:
    PlanVisitor(unsigned long long unit, const std::string* fatTarget)
        : unit(unit), fatTarget(fatTarget), checking(fatTarget != nullptr) {}

    Next Entered(Levels& levels, const WalkEntry*) override {
        if (fatTarget)
            clashes.push_back(CaseClashes(levels.back().entries));
        return Next::Go;
    }

    Next Visit(Levels& levels, const WalkEntry& entry) override {
        if (checking && Failed(failure = CheckForFat(levels, entry)))
            return Next::End;
        if (entry.statusError != 0)
            return Next::Go;
        if (S_ISREG(entry.st.st_mode)) {
            plan.files++;
            Add(plan.bytes, static_cast<unsigned long long>(entry.st.st_size));
            Add(plan.needed, Rounded(entry.st.st_size, unit));
        } else if (S_ISDIR(entry.st.st_mode) && entry.onTheWay == levels.size()) {
            return Next::Enter;
        }
        return Next::Go;
    }

    Next NotEntered(Levels&, const WalkEntry&, int) override {
        checking = false;
        return Next::Go;
    }

    Next Left(Levels&, Level&, int) override {
        if (fatTarget)
            clashes.pop_back();
        return Next::Go;
    }

    Next LostWayUp(const std::string&, int) override { return Next::End; }

    CopyPlan plan;

  private:
    // A failure when FAT cannot hold the entry; ends the checking where the
    // copy would stop first.
    Failure CheckForFat(Levels& levels, const WalkEntry& entry) {
        if (FatCannotHold(entry.name))
            return Fail(FailureKind::NameNotForFat, PathBelow(levels, entry.name));
        if (size_t earlier = clashes.back()[entry.index]; earlier != NoClash)
            return Fail(FailureKind::CaseClashOnFat, PathBelow(levels, entry.name),
                        EntryName(levels.back().entries[earlier]));
        if (entry.statusError != 0) {
            checking = false;
            return {};
        }
        if (S_ISREG(entry.st.st_mode) && entry.st.st_size >= FatFileLimit)
            return Fail(FailureKind::TooLargeForFat, PathBelow(levels, entry.name));
        bool is = false;
        if (S_ISDIR(entry.st.st_mode) &&
            (entry.onTheWay < levels.size() ||
             (!IsDirectoryEntry(entry.listed) &&
              (IsAncestorOrSelf(entry.st, *fatTarget, is) != 0 || is))))
            checking = false;
        return {};
    }

    unsigned long long unit;
    const std::string* fatTarget; // the destination when it is on FAT
    bool checking;
    std::vector<std::vector<size_t>> clashes; // of each level's entries, as CaseClashes gives them
};

void AddPlan(CopyPlan& plan, const CopyPlan& more) {
    Add(plan.files, more.files);
    Add(plan.bytes, more.bytes);
    Add(plan.needed, more.needed);
}

// Plans the entry top of from, whose status is st, into plan; fatTarget is
// the destination when it is on FAT.
Failure PlanEntry(int from, const std::string& top, const struct stat& st, unsigned long long unit,
                  const std::string* fatTarget, const Observer& observer, CopyPlan& plan) {
    if (fatTarget && FatCannotHold(top))
        return Fail(FailureKind::NameNotForFat, top);
    if (fatTarget && S_ISREG(st.st_mode) && st.st_size >= FatFileLimit)
        return Fail(FailureKind::TooLargeForFat, top);
    if (S_ISREG(st.st_mode)) {
        plan.files++;
        Add(plan.bytes, static_cast<unsigned long long>(st.st_size));
        Add(plan.needed, Rounded(st.st_size, unit));
    }
    if (!S_ISDIR(st.st_mode))
        return {};
    // A copy into itself is refused after the count; its tree is not checked.
    bool is = false;
    if (fatTarget && (IsAncestorOrSelf(st, *fatTarget, is) != 0 || is))
        fatTarget = nullptr;
    PlanVisitor walk(unit, fatTarget);
    Failure failure = WalkTree({from, top, SourceFlags, true, top}, walk, observer);
    AddPlan(plan, walk.plan);
    return failure;
}

// The nanoseconds by which b is later than a, held within the range of a
// long long.
long long Later(const struct timespec& a, const struct timespec& b) {
    const long long limit = std::numeric_limits<long long>::max() / 2;
    long long seconds = static_cast<long long>(b.tv_sec) - static_cast<long long>(a.tv_sec);
    if (seconds > limit / 1000000000)
        return limit;
    if (seconds < -limit / 1000000000)
        return -limit;
    return seconds * 1000000000 + (b.tv_nsec - a.tv_nsec);
}

// As the update opens the target: a link there is never followed.
constexpr int TargetFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// What an update does with one entry of a source folder that the target has
// too: the whole job's figures and actions, and where it is.
struct UpdatePlace {
    int from, into; // the panes' directories
    const std::string& destinationDirectory;
    unsigned long long unit;      // the target's fragment
    const std::string* fatTarget; // the destination when it is on FAT
    long long precision;          // of the target's times
    const Observer& observer;
    CopyPlan& plan;
    size_t entry; // the index of the job's name
};

// Plans the entry name of the directory from (the source's, status st, a
// link followed), missing in the target: a copy of it, counted as the copy
// counts it. directory is where both lie, below the panes.
Failure PlanNew(const UpdatePlace& place, int from, const std::string& directory,
                const std::string& name, const struct stat& st) {
    UpdateAction action = {place.entry, directory, name, UpdateStep::New, 0};
    unsigned long long before = place.plan.files, bytesBefore = place.plan.bytes;
    if (Failure failure =
            PlanEntry(from, name, st, place.unit, place.fatTarget, place.observer, place.plan);
        Failed(failure)) {
        if (!directory.empty() && failure.kind != FailureKind::Stopped &&
            failure.kind != FailureKind::None)
            failure.path = directory + "/" + failure.path;
        return failure;
    }
    action.files = place.plan.files - before;
    action.bytes = place.plan.bytes - bytesBefore;
    place.plan.actions.push_back(std::move(action));
    return {};
}

// Counts a file present in both that the update leaves as it is: the same,
// or newer in the target. False for one it replaces.
bool Leaves(const UpdatePlace& place, const struct stat& st, const struct stat& target) {
    switch (CompareForUpdate(st, target, place.precision)) {
    case Verdict::Same:
        place.plan.same++;
        return true;
    case Verdict::Kept:
        place.plan.kept++;
        return true;
    case Verdict::Replace:
        break;
    }
    return false;
}

// Plans the replacement of a file present in both.
Failure PlanReplace(const UpdatePlace& place, const std::string& directory, const std::string& name,
                    const struct stat& st, const struct stat& target) {
    if (place.fatTarget && st.st_size >= FatFileLimit)
        return Fail(FailureKind::TooLargeForFat, directory.empty() ? name : directory + "/" + name);
    place.plan.files++;
    Add(place.plan.bytes, static_cast<unsigned long long>(st.st_size));
    Add(place.plan.needed, Rounded(st.st_size, place.unit));
    UpdateAction action = {place.entry,         directory, name,
                           UpdateStep::Replace, 1,         static_cast<long long>(target.st_size)};
    action.targetInode = target.st_ino;
    action.targetTime = target.st_mtim;
    action.bytes = static_cast<unsigned long long>(st.st_size);
    place.plan.actions.push_back(std::move(action));
    return {};
}

// Walks a source folder that the target has too, with the target's folder
// beside it: what is missing there is planned as a copy, what both have is
// compared or walked in turn, and a taken name of another type, an entry
// that cannot be read and a link leading back refuse the job.
class UpdatePlanVisitor : public TreeVisitor {
  public:
    UpdatePlanVisitor(const UpdatePlace& place, const std::string& top) : place(place), top(top) {}

    Next Entered(Levels& levels, const WalkEntry* from) override {
        int at = from ? targets.back().fd.get() : place.into;
        const std::string& name = from ? from->name : top;
        std::string directory = LevelPath(levels, levels.size());
        if (int error = EnterLevel(targets, at, name, TargetFlags, false))
            return End(WalkFailure(place.destinationDirectory + "/" + directory, error));
        directories.push_back(std::move(directory));
        if (place.fatTarget)
            clashes.push_back(CaseClashes(levels.back().entries));
        return Next::Go;
    }

    // Most entries of a large tree are the same in both: their paths are
    // only made for a failure or an action.
    Next Visit(Levels& levels, const WalkEntry& entry) override {
        const std::string& directory = directories.back();
        auto path = [&] { return directory.empty() ? entry.name : directory + "/" + entry.name; };
        if (entry.statusError != 0)
            return End(WalkFailure(path(), entry.statusError));
        if (place.fatTarget) {
            if (size_t earlier = clashes.back()[entry.index]; earlier != NoClash)
                return End(Fail(FailureKind::CaseClashOnFat, path(),
                                EntryName(levels.back().entries[earlier])));
        }
        if (S_ISDIR(entry.st.st_mode) && entry.onTheWay < levels.size())
            return End(Fail(FailureKind::LeadsBack, path(), LevelPath(levels, entry.onTheWay + 1)));
        struct stat target;
        if (fstatat(targets.back().fd.get(), entry.name.c_str(), &target, AT_SYMLINK_NOFOLLOW) !=
            0) {
            if (errno != ENOENT)
                return End(WalkFailure(place.destinationDirectory + "/" + path(), errno));
            if (place.fatTarget && FatCannotHold(entry.name))
                return End(Fail(FailureKind::NameNotForFat, path()));
            if (Failure failure =
                    PlanNew(place, levels.back().fd.get(), directory, entry.name, entry.st);
                Failed(failure))
                return End(failure);
            return Next::Go;
        }
        if (ClashKind(entry.st, target) != FailureKind::None)
            return End(TypeClash(entry.st, target, place.destinationDirectory + "/" + path()));
        if (S_ISDIR(entry.st.st_mode))
            return Next::Enter;
        // Most files of a backup are the same in both.
        if (S_ISREG(entry.st.st_mode) && !Leaves(place, entry.st, target))
            if (Failure failure = PlanReplace(place, directory, entry.name, entry.st, target);
                Failed(failure))
                return End(failure);
        return Next::Go;
    }

    Next NotEntered(Levels& levels, const WalkEntry& entry, int error) override {
        return End(WalkFailure(levels.empty() ? top : PathBelow(levels, entry.name), error));
    }

    Next Left(Levels& levels, Level& left, int) override {
        if (place.fatTarget)
            clashes.pop_back();
        directories.pop_back();
        if (!levels.empty())
            if (int error = ReopenLevel(targets, targets.size() - 2, place.into, TargetFlags))
                return End(WalkFailure(
                    place.destinationDirectory + "/" + PathBelow(levels, left.name), error));
        targets.pop_back();
        return Next::Go;
    }

    Next LostWayUp(const std::string& path, int error) override {
        return End(WalkFailure(path, error));
    }

  private:
    const UpdatePlace& place;
    const std::string& top;
    Levels targets;                       // the target's folders beside the walk's levels
    std::vector<std::string> directories; // each level's path below the panes
    std::vector<std::vector<size_t>> clashes;
};

// Plans the update of the job's name top (status st, a link followed).
Failure PlanUpdate(const UpdatePlace& place, const std::string& top, const struct stat& st) {
    struct stat target;
    if (fstatat(place.into, top.c_str(), &target, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno != ENOENT)
            return WalkFailure(place.destinationDirectory + "/" + top, errno);
        return PlanNew(place, place.from, "", top, st);
    }
    if (Failure clash = TypeClash(st, target, place.destinationDirectory + "/" + top);
        Failed(clash))
        return clash;
    if (S_ISREG(st.st_mode))
        return Leaves(place, st, target) ? Failure() : PlanReplace(place, "", top, st, target);
    if (!S_ISDIR(st.st_mode))
        return {};
    UpdatePlanVisitor walk(place, top);
    return WalkTree({place.from, top, SourceFlags, true, top}, walk, place.observer);
}

} // namespace

Verdict CompareForUpdate(const struct stat& source, const struct stat& target,
                         long long precision) {
    long long later = Later(source.st_mtim, target.st_mtim);
    if (later > precision)
        return Verdict::Kept;
    if (source.st_size == target.st_size && later >= -precision)
        return Verdict::Same;
    return Verdict::Replace;
}

long long TimePrecision(long fileSystemType) {
    return fileSystemType == MSDOS_SUPER_MAGIC ? 2000000000LL : 1;
}

FailureKind ClashKind(const struct stat& source, const struct stat& target) {
    bool folder = S_ISDIR(source.st_mode);
    if (S_ISLNK(target.st_mode))
        return FailureKind::IsALink;
    if (folder != S_ISDIR(target.st_mode))
        return folder ? FailureKind::NotAFolder : FailureKind::IsAFolder;
    if (S_ISREG(source.st_mode) && !S_ISREG(target.st_mode))
        return FailureKind::NotAFile;
    return FailureKind::None;
}

Failure TypeClash(const struct stat& source, const struct stat& target, const std::string& path) {
    FailureKind kind = ClashKind(source, target);
    return kind == FailureKind::None ? Failure() : Fail(kind, path);
}

Failure CheckTakenTypes(const std::string& destinationDirectory, const std::string& sourceDirectory,
                        const std::vector<std::string>& names) {
    Fd from, into;
    if (Failure failure = OpenPanes(sourceDirectory, destinationDirectory, from, into);
        Failed(failure))
        return failure;
    for (const std::string& name : names) {
        std::string top = EntryName(name);
        struct stat st, target;
        if (fstatat(into.get(), top.c_str(), &target, AT_SYMLINK_NOFOLLOW) != 0 ||
            fstatat(from.get(), top.c_str(), &st, 0) != 0)
            continue;
        if (Failure clash = TypeClash(st, target, destinationDirectory + "/" + top); Failed(clash))
            return clash;
    }
    return {};
}

SpaceNeed NeededSpace(int from, const std::string& name, const struct stat& st,
                      unsigned long long unit, const Observer& observer) {
    CopyPlan plan;
    Failure failure = PlanEntry(from, EntryName(name), st, unit, nullptr, observer, plan);
    return {plan.needed, failure.kind == FailureKind::Stopped};
}

Failure PlanCopy(const std::string& destinationDirectory, const std::string& sourceDirectory,
                 const std::vector<std::string>& names, const CopyOptions& options,
                 const Observer& observer, CopyPlan& plan) {
    plan = {};
    Fd from, into;
    if (Failure failure = OpenPanes(sourceDirectory, destinationDirectory, from, into);
        Failed(failure))
        return failure;
    // A move renames by paths, which must fit PathMax; a copy goes through
    // descriptors and is bounded by no path.
    if (options.moving) {
        if (Failure taken = CheckNamesFree(destinationDirectory, names); Failed(taken))
            return taken;
    } else if (options.taken == TakenName::Refuse) {
        for (const std::string& name : names) {
            struct stat st;
            if (fstatat(into.get(), EntryName(name).c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
                return Fail(FailureKind::Exists, destinationDirectory + "/" + name);
        }
    }
    struct statvfs fs;
    bool knowsSpace = FileSystemStatus(into.get(), &fs) == 0;
    unsigned long long unit = knowsSpace ? FragmentSize(fs) : 1;
    const std::string* fatTarget =
        FileSystemType(into.get()) == MSDOS_SUPER_MAGIC ? &destinationDirectory : nullptr;
    struct stat target;
    if (fstat(into.get(), &target) != 0)
        return WalkFailure(destinationDirectory, errno);
    long long precision = TimePrecision(FileSystemType(into.get()));
    std::vector<std::pair<std::string, struct stat>> directories;
    for (size_t i = 0; i < names.size(); i++) {
        const std::string& name = names[i];
        std::string top = EntryName(name);
        struct stat st;
        if (options.moving && fstatat(from.get(), top.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            st.st_dev == target.st_dev)
            continue; // renamed, not copied
        plan.copies.push_back(name);
        if (fstatat(from.get(), top.c_str(), &st, 0) != 0) {
            // An update runs from its plan, which has to say so itself.
            if (options.taken == TakenName::Update)
                return Fail(FailureKind::Status, sourceDirectory + "/" + name, "", errno);
            continue; // gone since it was listed, or a link to nothing: the copy says so
        }
        Failure failure;
        if (options.taken == TakenName::Update)
            failure = PlanUpdate({from.get(), into.get(), destinationDirectory, unit, fatTarget,
                                  precision, observer, plan, i},
                                 top, st);
        else
            failure = PlanEntry(from.get(), top, st, unit, fatTarget, observer, plan);
        if (Failed(failure))
            return failure;
        if (S_ISDIR(st.st_mode))
            directories.push_back({sourceDirectory + "/" + name, st});
    }
    if (knowsSpace)
        if (Failure failure = Compare(fs, plan.needed, names.empty() ? std::string() : names[0]);
            Failed(failure))
            return failure;
    for (const auto& [source, st] : directories)
        if (Failure failure =
                CheckNotIntoItself(st, destinationDirectory, source, destinationDirectory);
            Failed(failure))
            return failure;
    if (observer.planned)
        observer.planned(plan.files, plan.bytes);
    return {};
}
