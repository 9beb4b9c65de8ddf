#include "engine/update.h"

#include "engine/remove.h"
#include "fs/kernel.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <set>
#include <utility>

namespace {

// The working names of the actions are recorded ahead in one write for as
// many as write about this many bytes (or one that writes more), within the
// journal's room: each write of the journal is several flushes, which for
// small files would cost more than their copies, while records kept for
// long make every later write of the journal longer.
constexpr unsigned long long RecordedBytes = 16ull << 20;
// A group is published once this much copying has passed since the last.
constexpr std::chrono::milliseconds GroupInterval{1000};

// As the plan opens them: the source following links, the target never.
constexpr int SourceFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
constexpr int TargetFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// directory/path, made with one allocation.
std::string Joined(const std::string& directory, const std::string& path) {
    std::string joined;
    joined.reserve(directory.size() + 1 + path.size());
    joined += directory;
    joined += '/';
    joined += path;
    return joined;
}

std::string Below(const std::string& directory, const std::string& path) {
    return path.empty() ? directory : Joined(directory, path);
}

// The folder of an action in the target and in the source.
std::string TargetFolder(const UpdateJob& job, const UpdateAction& action) {
    return Below(job.destinationDirectory, action.directory);
}
std::string SourceFolder(const UpdateJob& job, const UpdateAction& action) {
    return Below(job.sourceDirectory, action.directory);
}

std::pair<std::string, std::string> RecordOf(const UpdateJob& job, size_t action) {
    return {TargetFolder(job, job.plan.actions[action]), job.working[action]};
}

// Whether an action goes through aside: a replacement on FAT.
bool GoesAside(const UpdateJob& job, size_t action) {
    return job.fat && job.plan.actions[action].step == UpdateStep::Replace;
}

// The target folder's path of one action after another, made once for a
// run of them in the same folder.
struct FolderPath {
    const std::string* directory = nullptr; // of the action it was made for
    std::string path;
};

const std::string& TargetFolderOf(const UpdateJob& job, const UpdateAction& action,
                                  FolderPath& last) {
    if (!last.directory || *last.directory != action.directory) {
        last.path = TargetFolder(job, action);
        last.directory = &action.directory;
    }
    return last.path;
}

// Records the working names of the next actions, once they are needed.
// Without a journal the names are drawn as many at a time all the same.
void RecordAhead(UpdateJob& job) {
    if (job.next < job.recorded)
        return;
    bool held = job.journal.held();
    size_t end = job.next, room = held ? job.journal.Room() : JournalRoom;
    unsigned long long bytes = 0;
    size_t size = 0;
    FolderPath folder;
    do {
        const UpdateAction& action = job.plan.actions[end];
        // The working name's token, and a replacement's name, aside name and
        // step, are more than RecordSize counts.
        size += RecordSize(TargetFolderOf(job, action, folder), action.name) +
                4 * action.name.size() + 160;
        bytes += action.bytes;
        end++;
    } while (end < job.plan.actions.size() && bytes < RecordedBytes && size < room);
    std::vector<JournalRecord> records;
    if (held)
        records.reserve(end - job.next);
    uint64_t tokens[32];
    size_t left = 0; // drawn a handful at a time, not a call each
    auto token = [&](size_t i) {
        if (left == 0) {
            left = std::min(sizeof tokens / sizeof *tokens, end - i);
            RandomTokens(tokens, left);
        }
        return tokens[--left];
    };
    for (size_t i = job.next; i < end; i++) {
        const UpdateAction& action = job.plan.actions[i];
        job.working[i] = WorkingName(action.name, token(i));
        bool aside = GoesAside(job, i);
        if (aside)
            job.aside[i] = AsideName(action.name, token(i));
        if (!held)
            continue;
        JournalRecord record;
        record.kind = "partial";
        record.directory = TargetFolderOf(job, action, folder);
        record.name = job.working[i];
        if (aside) {
            record.kind = "replace";
            record.target = action.name;
            record.aside = job.aside[i];
            record.step = "writing";
            record.oldSize = action.targetSize;
        }
        records.push_back(std::move(record));
    }
    if (held)
        job.journal.RecordEntries(records);
    job.recorded = end;
}

// Opens the folders of an action, unless they are those of the last one.
Failure EnterFolders(UpdateJob& job, const UpdateAction& action) {
    if (job.intoHere && job.fromHere && job.here == action.directory)
        return {};
    job.here = action.directory;
    job.intoPath = TargetFolder(job, action);
    job.fromPath = SourceFolder(job, action);
    const char* path = action.directory.empty() ? "." : action.directory.c_str();
    job.intoHere = Fd(openat(job.into.get(), path, TargetFlags));
    if (!job.intoHere)
        return WalkFailure(job.intoPath, errno);
    job.fromHere = Fd(openat(job.from.get(), path, SourceFlags));
    if (!job.fromHere)
        return WalkFailure(job.fromPath, errno);
    return {};
}

// Removes a working entry that will not be published, and its record, unless
// it cannot be removed: then the record stays for the next start.
void RemoveWorking(UpdateJob& job, size_t action) {
    std::string folder = TargetFolder(job, job.plan.actions[action]);
    const std::string& working = job.working[action];
    struct stat st;
    Fd at = OpenPassage(folder);
    if (at && fstatat(at.get(), working.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
        Failed(RemoveTree(folder, working, Observer(), Removal::MakeWritable)))
        return;
    job.journal.Drop(folder, working);
}

// Copies one action's entry under its working name.
Failure RunAction(UpdateJob& job, size_t index) {
    const UpdateAction& action = job.plan.actions[index];
    if (Failure failure = EnterFolders(job, action); Failed(failure))
        return failure;
    const std::string &into = job.intoPath, &from = job.fromPath;
    struct stat st = {};
    if (action.step == UpdateStep::New) {
        if (fstatat(job.fromHere.get(), action.name.c_str(), &st, 0) != 0)
            return Fail(FailureKind::Status, from + "/" + action.name, "", errno);
        // A name taken since the plan: its rename would be refused, so the
        // entry is not copied at all.
        struct stat target;
        if (fstatat(job.intoHere.get(), action.name.c_str(), &target, AT_SYMLINK_NOFOLLOW) == 0)
            return Fail(FailureKind::Exists, into + "/" + action.name);
    } else {
        // The plan saw a regular file; the copy reads the source's own status
        // from the descriptor it opens and refuses anything else. The target
        // is looked at again just before it is replaced.
        st.st_mode = S_IFREG;
    }
    Completed done = {index, {}};
    Failure failure =
        CopyToWorkingName(job.intoHere.get(), job.fromHere.get(), action.name, job.working[index],
                          st, into, from, job.observer, job.block, done.places);
    if (Failed(failure)) {
        if (failure.kind == FailureKind::Walk)
            failure.path = Below(action.directory, failure.path);
        return failure;
    }
    job.finished.push_back(std::move(done));
    return {};
}

// A descriptor to flush the target's file system through, or none.
Fd FlushHandle(const UpdateJob& job) {
    return Fd(openat(job.into.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

int FlushThrough(const Fd& at) {
    if (at)
        return FlushFileSystem(at.get());
    sync();
    return 0;
}

std::string TargetPath(const UpdateJob& job, size_t action, const std::string& name) {
    const UpdateAction& at = job.plan.actions[action];
    if (at.directory.empty())
        return Joined(job.destinationDirectory, name);
    std::string path;
    path.reserve(job.destinationDirectory.size() + at.directory.size() + name.size() + 2);
    path += job.destinationDirectory;
    path += '/';
    path += at.directory;
    path += '/';
    path += name;
    return path;
}

// The rename of a working entry to its final name failed: its failure.
Failure RenameFailure(const std::string& to) {
    return errno == EEXIST || errno == ENOTEMPTY ? Fail(FailureKind::Exists, to)
                                                 : Fail(FailureKind::Rename, to, "", errno);
}

// The target's folder of the actions of a group, opened once for the run of
// them that lies in it.
struct GroupFolder {
    std::string directory;
    Fd fd;
    bool open = false;
};

// The descriptor of the target's folder of an action, or -1 with errno set.
int OpenFolderOf(const UpdateJob& job, GroupFolder& folder, const UpdateAction& action) {
    if (!folder.open || folder.directory != action.directory) {
        folder.directory = action.directory;
        folder.fd =
            Fd(openat(job.into.get(), action.directory.empty() ? "." : action.directory.c_str(),
                      TargetFlags));
        folder.open = true;
    }
    return folder.fd.get();
}

// Old files held open at once while their entries go.
constexpr size_t HeldAtOnce = 256;

// On FAT: removes the old files of the published replacements from where
// they were moved aside, and flushes what the group renamed. An unlink there
// frees a file's clusters as soon as nothing holds it, and any flush after
// could write the table's freed clusters before the entry that held them:
// the card would keep a name pointing at free clusters, which the driver
// refuses to read or remove. So each old file is held open while its entry
// is unlinked; the file system is flushed, then the card (through a folder's
// flush, which is one flush of every folder there once the file system's is
// done); and only then do the closes free the clusters, whose table a later
// flush writes. Puts the actions whose old file is still aside in left.
// Returns the error number of the first flush that failed, or 0.
int RemoveAsideAndFlush(UpdateJob& job, const std::vector<Completed>& published, const Fd& at,
                        std::set<size_t>& left) {
    std::vector<size_t> aside;
    for (const Completed& done : published)
        if (GoesAside(job, done.action))
            aside.push_back(done.action);
    int error = 0;
    GroupFolder folder;
    size_t i = 0;
    do {
        std::vector<Fd> held;
        for (; i < aside.size() && held.size() < HeldAtOnce; i++) {
            int dir = OpenFolderOf(job, folder, job.plan.actions[aside[i]]);
            const char* name = job.aside[aside[i]].c_str();
            Fd file(dir < 0 ? -1 : openat(dir, name, O_PATH | O_NOFOLLOW | O_CLOEXEC));
            if (!file) {
                if (dir < 0 || errno != ENOENT)
                    left.insert(aside[i]);
                continue;
            }
            if (unlinkat(dir, name, 0) != 0) {
                left.insert(aside[i]);
                continue;
            }
            held.push_back(std::move(file));
        }
        if (!held.empty() && FlushThrough(at) != 0 && error == 0)
            error = errno;
        if ((!at || FlushDirectory(at.get()) != 0) && error == 0)
            error = errno;
    } while (i < aside.size());
    return error;
}

// Flushes each folder the published entries were renamed into. Returns the
// error number of the first flush that failed, or 0.
int FlushFolders(const UpdateJob& job, const std::vector<Completed>& published) {
    std::set<std::string> folders;
    for (const Completed& done : published)
        folders.insert(job.plan.actions[done.action].directory);
    int error = 0;
    for (const std::string& folder : folders) {
        Fd dir(openat(job.into.get(), folder.empty() ? "." : folder.c_str(), TargetFlags));
        if (error == 0 && (!dir || FlushDirectory(dir.get()) != 0))
            error = errno;
    }
    return error;
}

// Flushes each folder renamed into (on FAT removing the old files moved
// aside first), gives the new folders their waiting modes, counts what was
// published and drops its records. Returns the error number of the first
// flush or mode that failed, or 0.
int Settle(UpdateJob& job, std::vector<Completed>& published, const Fd& at) {
    for (const Completed& done : published) {
        const UpdateAction& action = job.plan.actions[done.action];
        if (action.step == UpdateStep::Replace)
            job.counts.updated++;
        else
            job.counts.added += action.files;
    }
    std::set<size_t> left; // old files still aside: their records stay for the next start
    int error =
        job.fat ? RemoveAsideAndFlush(job, published, at, left) : FlushFolders(job, published);
    std::vector<std::pair<std::string, std::string>> records;
    for (const Completed& done : published)
        if (left.count(done.action) == 0)
            records.push_back(RecordOf(job, done.action));
    job.journal.DropAll(records);
    // Only now may a new folder shut its owner out: until its final name, a
    // cut copy must stay removable.
    for (Completed& done : published) {
        if (done.places.empty())
            continue;
        const UpdateAction& action = job.plan.actions[done.action];
        Fd dir(openat(job.into.get(), action.directory.empty() ? "." : action.directory.c_str(),
                      TargetFlags));
        done.places[0].name = action.name;
        Failure modes = dir ? GiveWaitingModes(dir.get(), done.places, action.name)
                            : WalkFailure(TargetFolder(job, action), errno);
        if (Failed(modes) && error == 0)
            error = modes.error;
    }
    return error;
}

// What a replacement finds where it is about to write: the file the plan
// saw, none (removed since), or another (changed since, or in its place).
enum class Found { Seen, Missing, Changed };

// Looks at the file a replacement replaces again, just before it is written
// over, through the folder's descriptor. Another type of entry there, or a
// status that cannot be read, is failure's.
Found LookAgain(const UpdateJob& job, GroupFolder& folder, size_t index, Failure& failure) {
    const UpdateAction& action = job.plan.actions[index];
    int dir = OpenFolderOf(job, folder, action);
    struct stat st;
    int found = dir >= 0 ? fstatat(dir, action.name.c_str(), &st, AT_SYMLINK_NOFOLLOW)
                         : lstat(TargetPath(job, index, action.name).c_str(), &st);
    if (found != 0) {
        if (errno == ENOENT)
            return Found::Missing;
        failure = Fail(FailureKind::Status, TargetPath(job, index, action.name), "", errno);
        return Found::Changed;
    }
    struct stat file = {};
    file.st_mode = S_IFREG;
    if (ClashKind(file, st) != FailureKind::None) {
        failure = TypeClash(file, st, TargetPath(job, index, action.name));
        return Found::Changed;
    }
    // FAT numbers an inode anew each time it is read from the card.
    bool same = st.st_size == action.targetSize && st.st_mtim.tv_sec == action.targetTime.tv_sec &&
                st.st_mtim.tv_nsec == action.targetTime.tv_nsec &&
                (job.fat || st.st_ino == action.targetInode);
    return same ? Found::Seen : Found::Changed;
}

// The journal's entries of the actions.
std::vector<std::pair<std::string, std::string>> RecordsOf(const UpdateJob& job,
                                                           const std::vector<Completed>& group) {
    std::vector<std::pair<std::string, std::string>> records;
    for (const Completed& done : group)
        records.push_back(RecordOf(job, done.action));
    return records;
}

// Publishes a group on FAT, as the top of update.h says: the replacements'
// old files go aside before their new files take the names.
Failure PublishOnFat(UpdateJob& job, std::vector<Completed>& group, const Fd& at) {
    Failure failure;
    if (FlushThrough(at) != 0) {
        failure = Fail(FailureKind::Write,
                       TargetPath(job, group[0].action, job.plan.actions[group[0].action].name), "",
                       errno);
        for (const Completed& done : group)
            RemoveWorking(job, done.action);
        return failure;
    }
    std::vector<Completed> replacing, adding;
    for (Completed& done : group)
        (GoesAside(job, done.action) ? replacing : adding).push_back(std::move(done));
    group.clear();
    std::vector<long long> sizes;
    for (const Completed& done : replacing) {
        struct stat st;
        std::string working = TargetPath(job, done.action, job.working[done.action]);
        sizes.push_back(lstat(working.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : -1);
    }
    if (!replacing.empty())
        job.journal.SetStep(RecordsOf(job, replacing), "complete", sizes);

    // The old files aside; one that cannot be moved, or that changed since
    // the plan, keeps its name, and its new file goes.
    std::vector<Completed> moved;
    GroupFolder folder;
    for (Completed& done : replacing) {
        const UpdateAction& action = job.plan.actions[done.action];
        std::string name = TargetPath(job, done.action, action.name);
        if (!Failed(failure) && LookAgain(job, folder, done.action, failure) == Found::Changed) {
            if (!Failed(failure))
                job.counts.kept++;
            RemoveWorking(job, done.action);
            continue;
        }
        if (!Failed(failure) &&
            RenameWithoutReplacing(
                name.c_str(), TargetPath(job, done.action, job.aside[done.action]).c_str()) == 0) {
            moved.push_back(std::move(done));
            continue;
        }
        if (!Failed(failure))
            failure = Fail(FailureKind::Rename, name, "", errno);
        RemoveWorking(job, done.action);
    }
    int error = 0;
    if (!moved.empty()) {
        if (FlushThrough(at) != 0)
            error = errno;
        job.journal.SetStep(RecordsOf(job, moved), "aside");
    }

    // The new files take their names; a replacement's that cannot gets its
    // old file back.
    std::vector<Completed> named;
    auto name = [&](Completed& done) {
        const UpdateAction& action = job.plan.actions[done.action];
        std::string to = TargetPath(job, done.action, action.name);
        if (RenameWithoutReplacing(TargetPath(job, done.action, job.working[done.action]).c_str(),
                                   to.c_str()) == 0) {
            named.push_back(std::move(done));
            return;
        }
        if (!Failed(failure))
            failure = RenameFailure(to);
        if (GoesAside(job, done.action) &&
            RenameWithoutReplacing(TargetPath(job, done.action, job.aside[done.action]).c_str(),
                                   to.c_str()) != 0)
            return; // the journal's record finishes it at the next start
        RemoveWorking(job, done.action);
    };
    for (Completed& done : moved)
        name(done);
    for (Completed& done : adding)
        name(done);
    if (named.empty())
        return failure;
    if (FlushThrough(at) != 0 && error == 0)
        error = errno;
    std::vector<Completed> renamedAside;
    for (const Completed& done : named)
        if (GoesAside(job, done.action))
            renamedAside.push_back({done.action, {}});
    if (!renamedAside.empty())
        job.journal.SetStep(RecordsOf(job, renamedAside), "named");
    if (int settled = Settle(job, named, at); error == 0)
        error = settled;
    if (!Failed(failure) && error != 0) {
        const UpdateAction& last = job.plan.actions[named.back().action];
        failure = Fail(FailureKind::CopiedUnconfirmed,
                       TargetPath(job, named.back().action, last.name), "", error);
    }
    return failure;
}

// Publishes the finished entries, as the top of update.h says. Returns the
// first failure; the entries after it are removed, those before stay
// published. A replacement whose old file changed since the plan is not
// written over: it counts as kept.
Failure PublishCompleted(UpdateJob& job) {
    job.published = std::chrono::steady_clock::now();
    if (job.finished.empty())
        return {};
    std::vector<Completed> group = std::move(job.finished);
    job.finished.clear();
    Fd at = FlushHandle(job);
    if (job.fat)
        return PublishOnFat(job, group, at);
    Failure failure;
    if (FlushThrough(at) != 0) {
        const UpdateAction& first = job.plan.actions[group[0].action];
        failure = Fail(FailureKind::Write, TargetFolder(job, first) + "/" + first.name, "", errno);
    }
    std::vector<Completed> renamed;
    GroupFolder folder;
    size_t i = 0;
    for (; !Failed(failure) && i < group.size(); i++) {
        const UpdateAction& action = job.plan.actions[group[i].action];
        bool over = action.step == UpdateStep::Replace;
        if (over) {
            Found found = LookAgain(job, folder, group[i].action, failure);
            if (Failed(failure))
                break;
            if (found == Found::Changed) {
                job.counts.kept++;
                RemoveWorking(job, group[i].action);
                continue;
            }
            over = found == Found::Seen;
        }
        const std::string& working = job.working[group[i].action];
        int result;
        if (over && folder.fd) {
            // Through the folder the old file was looked at in: no walk
            // down the path for each file.
            result = RenameReplacingAt(folder.fd.get(), working.c_str(), action.name.c_str());
        } else {
            std::string from = TargetPath(job, group[i].action, working);
            std::string to = TargetPath(job, group[i].action, action.name);
            result = over ? RenameReplacing(from.c_str(), to.c_str())
                          : RenameWithoutReplacing(from.c_str(), to.c_str());
        }
        if (result != 0) {
            int error = errno;
            std::string to = TargetPath(job, group[i].action, action.name);
            errno = error;
            failure = RenameFailure(to);
            break;
        }
        renamed.push_back(std::move(group[i]));
    }
    for (; i < group.size(); i++)
        RemoveWorking(job, group[i].action);
    if (renamed.empty())
        return failure;

    // The flush after the renames, and each folder's own.
    int error = FlushThrough(at) == 0 ? 0 : errno;
    if (int settled = Settle(job, renamed, at); error == 0)
        error = settled;
    if (!Failed(failure) && error != 0) {
        const UpdateAction& last = job.plan.actions[renamed.back().action];
        failure = Fail(FailureKind::CopiedUnconfirmed,
                       TargetPath(job, renamed.back().action, last.name), "", error);
    }
    return failure;
}

} // namespace

UpdateJob::UpdateJob(const std::string& destinationDirectory, const std::string& sourceDirectory,
                     const CopyPlan& plan, const Observer& observer)
    : destinationDirectory(destinationDirectory), sourceDirectory(sourceDirectory), plan(plan),
      observer(observer), journal(), working(plan.actions.size()), aside(plan.actions.size()),
      published(std::chrono::steady_clock::now()) {}

Failure StartUpdate(UpdateJob& job) {
    job.counts.same = job.plan.same;
    job.counts.kept = job.plan.kept;
    if (Failure failure =
            OpenPanes(job.sourceDirectory, job.destinationDirectory, job.from, job.into);
        Failed(failure))
        return failure;
    job.fat = FileSystemType(job.into.get()) == MSDOS_SUPER_MAGIC;
    return {};
}

Failure UpdateEntry(UpdateJob& job, size_t entry) {
    while (job.next < job.plan.actions.size() && job.plan.actions[job.next].entry == entry) {
        if (!GoOn(job.observer))
            return Fail(FailureKind::Stopped, job.sourceDirectory);
        RecordAhead(job);
        size_t index = job.next++;
        if (Failure failure = RunAction(job, index); Failed(failure)) {
            RemoveWorking(job, index);
            return failure;
        }
        if (std::chrono::steady_clock::now() - job.published >= GroupInterval)
            if (Failure failure = PublishCompleted(job); Failed(failure))
                return failure;
    }
    return {};
}

Failure EndUpdate(UpdateJob& job, const Failure& failure) {
    // Entries complete before a failure or a stop are published: they are
    // whole, and the person sees them done.
    Failure published = PublishCompleted(job);
    std::vector<std::pair<std::string, std::string>> unused;
    for (size_t i = job.next; i < job.recorded; i++)
        unused.push_back(RecordOf(job, i));
    job.journal.DropAll(unused);
    job.recorded = job.next;
    return Failed(failure) ? failure : published;
}

Failure UpdateTree(const std::string& destinationDirectory, const std::string& sourceDirectory,
                   const std::vector<std::string>& names, const Observer& observer,
                   UpdateCounts& counts, const std::function<void(const std::string&)>& starting) {
    CopyOptions options;
    options.taken = TakenName::Update;
    CopyPlan plan;
    if (Failure refused =
            PlanCopy(destinationDirectory, sourceDirectory, names, options, observer, plan);
        Failed(refused))
        return refused;
    UpdateJob job(destinationDirectory, sourceDirectory, plan, observer);
    Failure failure = StartUpdate(job);
    for (size_t i = 0; !Failed(failure) && i < names.size(); i++) {
        if (starting)
            starting(names[i]);
        failure = UpdateEntry(job, i);
    }
    failure = EndUpdate(job, failure);
    counts = job.counts;
    return failure;
}
