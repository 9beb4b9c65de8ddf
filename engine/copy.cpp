// Copying moves each 1 MiB block with the kernel's in-kernel copy where the
// file systems allow it: copy_file_range within one file system, sendfile
// between two (a card and another card, or the memory), which copies each
// page once where reads and writes copy it into a buffer and out again. The
// kernel's paths need no buffer; reads and writes through one block buffer
// take over for the rest of the file at the first block neither moves,
// whatever the reason, and so are what tells a failed read from a failed
// write, except where the kernel has moved every byte the file had as it
// was opened: then its finding nothing more is the end. A file with fewer
// blocks than its size needs may have holes: only the ranges of data that
// SEEK_DATA and SEEK_HOLE find are copied, and the holes stay holes.

#include "engine/copy.h"

#include "engine/plan.h"
#include "engine/publish.h"
#include "engine/remove.h"
#include "engine/walk.h"
#include "fs/kernel.h"
#include "fs/paths.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace {

// Closes the new file; a failed close may be data that never reached it.
Failure CloseDestination(Fd& out, const std::string& destination) {
    if (close(out.release()) != 0)
        return Fail(FailureKind::Write, destination, "", errno);
    return {};
}

// One file's bytes on their way, from the files' positions on, as the top
// of this file says.
struct Transfer {
    int in, out;
    const std::string& destination;
    const std::string& source;
    const Observer& observer;
    bool kernel;     // the kernel's copy within a file system may still be tried
    bool send;       // and its copy between two
    off_t end;       // the size the file had as it was opened, or -1 where unknown
    off_t moved = 0; // bytes copied so far
    // made at the first block the kernel does not move, and kept for the
    // files after it: a block a file would be a fresh mapping each time
    std::unique_ptr<char[]>& block;
};

// The bytes moved, with got of this block, are all the file had as it was opened.
bool Reached(const Transfer& t, size_t got) {
    return t.end > 0 && t.moved + static_cast<off_t>(got) >= t.end;
}

// Copies up to want bytes; got says how many, fewer only at the end of the file.
Failure CopyBlock(Transfer& t, size_t want, size_t& got) {
    got = 0;
    while (t.kernel && got < want) {
        ssize_t n = CopyRange(t.in, t.out, want - got);
        if (n > 0) {
            got += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // Nothing more once the kernel's copy has moved every byte the file
        // had as it was opened: the end, found by this one call without a
        // read. A file grown since would have given this call its new bytes.
        if (n == 0 && Reached(t, got))
            return {};
        // The end of the file, a file system without the feature, a failure,
        // or a file (such as those of /proc) that the kernel reads as empty:
        // reading finds out. Only a read that finds nothing ends a file
        // before its size. Where nothing came, sendfile, the same copy in
        // the kernel, would find nothing either.
        t.kernel = false;
        if (n == 0)
            t.send = false;
    }
    while (t.send && got < want) {
        ssize_t n = SendFile(t.in, t.out, want - got);
        if (n > 0) {
            got += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 0 && Reached(t, got))
            return {};
        t.send = false;
    }
    if (got < want && !t.block)
        t.block.reset(new char[BlockSize]);
    while (got < want) {
        ssize_t n = read(t.in, t.block.get(), want - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return Fail(FailureKind::Read, t.source, "", errno);
        if (n == 0)
            return {};
        for (ssize_t written = 0; written < n;) {
            ssize_t w = write(t.out, t.block.get() + written, static_cast<size_t>(n - written));
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0)
                return Fail(FailureKind::Write, t.destination, "", w < 0 ? errno : EIO);
            written += w;
        }
        got += static_cast<size_t>(n);
    }
    return {};
}

// Copies length bytes in blocks, or up to the end of the file when length is
// negative, telling the observer of each block; ended says the file ended first.
Failure CopyBytes(Transfer& t, off_t length, bool& ended) {
    ended = false;
    while (length != 0) {
        size_t want = length < 0 || length > static_cast<off_t>(BlockSize)
                          ? BlockSize
                          : static_cast<size_t>(length);
        size_t got;
        Failure failure = CopyBlock(t, want, got);
        if (Failed(failure))
            return failure;
        if (got > 0) {
            t.moved += static_cast<off_t>(got);
            if (length > 0)
                length -= static_cast<off_t>(got);
            if (t.observer.bytesDone)
                t.observer.bytesDone(got);
            if (!GoOn(t.observer))
                return Fail(FailureKind::Stopped, t.destination);
        }
        if (got < want) {
            ended = true;
            return {};
        }
    }
    return {};
}

// A hole is passed over, not written; it counts as done all the same.
Failure PassHole(Transfer& t, off_t length) {
    const off_t step = off_t{1} << 30; // fits a 32-bit size_t
    while (length > 0) {
        off_t piece = length < step ? length : step;
        length -= piece;
        if (t.observer.bytesDone)
            t.observer.bytesDone(static_cast<size_t>(piece));
        if (!GoOn(t.observer))
            return Fail(FailureKind::Stopped, t.destination);
    }
    return {};
}

// Fewer blocks than its size needs: the file may have holes.
bool MayBeSparse(const struct stat& st) {
    return static_cast<off_t>(st.st_blocks) * 512 < st.st_size;
}

// Copies the data of a file with holes range by range, as SEEK_DATA and
// SEEK_HOLE find them, and only those ranges: the kernel's copy, like reads
// and writes, may fill a hole it is given. The new file gets the source's
// size at the end, so a hole there stays one too.
Failure CopySparse(Transfer& t) {
    off_t at = 0;
    for (;;) {
        off_t data = lseek(t.in, at, SEEK_DATA);
        if (data < 0 && errno == ENXIO)
            break; // a hole up to the end
        off_t hole = data < 0 ? data : lseek(t.in, data, SEEK_HOLE);
        if (hole < 0 || lseek(t.in, data, SEEK_SET) < 0)
            return Fail(FailureKind::Read, t.source, "", errno);
        if (lseek(t.out, data, SEEK_SET) < 0)
            return Fail(FailureKind::Write, t.destination, "", errno);
        Failure failure = PassHole(t, data - at);
        bool ended = false;
        if (!Failed(failure))
            failure = CopyBytes(t, hole - data, ended);
        if (Failed(failure) || ended) // ended: it shrank meanwhile, and ends here
            return failure;
        at = hole;
    }
    off_t size = lseek(t.in, 0, SEEK_END);
    if (size < 0)
        return Fail(FailureKind::Read, t.source, "", errno);
    if (size > at) {
        Failure failure = PassHole(t, size - at);
        if (Failed(failure))
            return failure;
        if (ftruncate(t.out, size) != 0)
            return Fail(FailureKind::Write, t.destination, "", errno);
    }
    return {};
}

// The source's access and modification times, as photos and music are
// sorted by them.
int KeepTimes(int fd, const struct stat& st) {
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    return futimens(fd, times);
}

// Copies the bytes of the regular file from/sourceName into the new file
// into/name, with the source's permission bits as the creation mask leaves
// them and its times; the paths name them in failures and to the observer.
// block is the buffer of the copy (see Transfer); copied, if given, gets the
// status of the file the bytes were read from.
Failure CopyFileAt(int into, const char* name, int from, const char* sourceName,
                   const std::string& destination, const std::string& source,
                   const Observer& observer, std::unique_ptr<char[]>& block,
                   struct stat* copied = nullptr) {
    // Not blocking in open: a FIFO put in the file's place is refused below.
    Fd in(openat(from, sourceName, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!in)
        return Fail(FailureKind::Open, source, "", errno);
    struct stat st;
    if (fstat(in.get(), &st) != 0)
        return Fail(FailureKind::Status, source, "", errno);
    if (!S_ISREG(st.st_mode))
        return Fail(FailureKind::UnknownType, source);
    if (copied)
        *copied = st;
    // A regular file: reads may block again, as some file systems honour the
    // flag. Of the flags F_SETFL sets it is the only one the file was opened
    // with, so none are read first.
    fcntl(in.get(), F_SETFL, 0);
    // Exclusive: a name that appeared since the check, or a dangling link in
    // its place, is refused rather than written through. The descriptor
    // writes whatever the mode, and the creation mask applies as to cp.
    Fd out(
        openat(into, name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, st.st_mode & 0777));
    if (!out)
        return Fail(FailureKind::Create, destination, "", errno);
    if (observer.fileStarted)
        observer.fileStarted(source, st.st_size);
    // An empty size may be a file of /proc, whose bytes only reading finds.
    bool kernel = st.st_size > 0;
    // A file with holes is copied range by range, each of a known length.
    bool sparse = MayBeSparse(st);
    off_t end = sparse ? -1 : st.st_size;
    Transfer t = {in.get(), out.get(), destination, source, observer,
                  kernel,   kernel,    end,         0,      block};
    bool ended;
    Failure failure = sparse ? CopySparse(t) : CopyBytes(t, -1, ended);
    if (Failed(failure))
        return failure;
    if (KeepTimes(out.get(), st) != 0)
        return Fail(FailureKind::Write, destination, "", errno);
    return CloseDestination(out, destination);
}

// The source is opened as stat sees it, following a symbolic link, so a link
// is copied as what it names; what the copy makes is never followed.
constexpr int SourceFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
constexpr int MadeFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// A FIFO, a socket or a device node is made anew, of the same type and
// permission bits.
int MakeNodeLike(int into, const char* name, const struct stat& st) {
    return MakeNode(into, name, (st.st_mode & S_IFMT) | (st.st_mode & 0777), st.st_rdev);
}

// What cp -r without -p gives a new entry: the source's permission bits less
// the creation mask.
mode_t CopiedMode(const struct stat& st) {
    mode_t mask = umask(0);
    umask(mask);
    return st.st_mode & 0777 & ~mask;
}

// A new directory is its owner's alone while its contents are copied into it.
constexpr mode_t MakingMode = 0700;

// fchmod, where FAT's refusal of modes it cannot hold is no failure: the copy
// goes on without them.
int KeepMode(int fd, mode_t mode) {
    return ChangeMode(fd, mode) == 0 || errno == EPERM ? 0 : -1;
}

// Gives a made directory the source's times, once nothing more is made in
// it, and its mode unless that has to wait; its place goes unless it waits
// or one below it does. path names it in failures.
Failure KeepDirectory(int fd, const struct stat& st, Places& places, size_t place,
                      const std::string& path) {
    mode_t mode = CopiedMode(st);
    if (KeepTimes(fd, st) != 0)
        return WalkFailure(path, errno);
    if ((mode & MakingMode) != MakingMode) {
        places[place].waits = true;
        places[place].mode = mode;
        return {};
    }
    if (KeepMode(fd, mode) != 0)
        return WalkFailure(path, errno);
    if (place + 1 == places.size())
        places.pop_back();
    return {};
}

// The entry's own status, when the observer wants to hear of each entry
// copied: taken before the copy reads it, so that a link put in its place
// later is not taken for what the copy read. 0, or the error number.
int OwnStatus(const Observer& observer, int at, const std::string& name, struct stat& own) {
    own = {};
    if (observer.entryCopied && fstatat(at, name.c_str(), &own, AT_SYMLINK_NOFOLLOW) != 0)
        return errno;
    return 0;
}

// Tells the observer that the entry at path (below the source's directory)
// is copied from what copied describes, or, where own is a symbolic link that
// led there, as the link itself.
void TellCopied(const Observer& observer, const std::string& path, const struct stat& own,
                const struct stat& copied) {
    if (observer.entryCopied)
        observer.entryCopied(path, S_ISLNK(own.st_mode) ? own : copied);
}

// What one copy is fixed to: the panes' directories as descriptors and as
// paths, the selected entry with its status (a link followed), and its
// working and final paths, which name it in failures.
struct CopyJob {
    int into, from;
    const std::string& top; // held by whoever made the job, as are the panes' paths
    std::string partial;
    struct stat st;
    const std::string &destinationDirectory, &sourceDirectory;
    std::string destination, source;
    const Observer& observer;
    std::unique_ptr<char[]>& block; // the buffer of every file's copy that needs one
};

// The walk below the selected directory, made already as into/partial: the
// walk's levels are the source's, made those of the copy beside them, and
// each directory gets the source's times when its contents are copied.
// places holds, at the end, the directories whose modes wait for the copy's
// final name, and their way.
class CopyVisitor : public TreeVisitor {
  public:
    CopyVisitor(const CopyJob& job, Places& places) : job(job), places(places) {}

    Next Entered(Levels& levels, const WalkEntry* from) override {
        if (!from) {
            if (int error = EnterLevel(made, job.into, job.partial, MadeFlags, false))
                return End(WalkFailure(job.top, error));
            statuses = {job.st};
            places = {{NoPlace, job.partial}};
            placeOf = {0};
            return Next::Go;
        }
        if (int error = EnterLevel(made, made.back().fd.get(), from->name, MadeFlags, false))
            return End(WalkFailure(LevelPath(levels, levels.size()), error));
        // The directory listed, which may not be the one stat saw.
        struct stat listed = from->st;
        listed.st_dev = levels.back().device;
        listed.st_ino = levels.back().inode;
        TellCopied(job.observer, LevelPath(levels, levels.size()), own, listed);
        statuses.push_back(from->st);
        places.push_back({placeOf.back(), from->name});
        placeOf.push_back(places.size() - 1);
        return Next::Go;
    }

    Next Visit(Levels& levels, const WalkEntry& entry) override {
        int at = levels.back().fd.get(), to = made.back().fd.get();
        std::string path = PathBelow(levels, entry.name);
        if (int error = OwnStatus(job.observer, at, entry.name, own))
            return End(WalkFailure(path, error));
        if (entry.statusError != 0)
            return End(WalkFailure(path, entry.statusError));
        struct stat st = entry.st;
        if (S_ISDIR(st.st_mode)) {
            if (entry.onTheWay < levels.size())
                return End(Fail(FailureKind::LeadsBack, job.sourceDirectory + "/" + path,
                                job.sourceDirectory + "/" + LevelPath(levels, entry.onTheWay + 1)));
            // Only a directory reached through a symbolic link can hold the
            // place the copy goes to; the selected one was checked before.
            if (!IsDirectoryEntry(entry.listed))
                if (Failure failure = CheckNotIntoItself(
                        st, job.destinationDirectory, job.sourceDirectory + "/" + path,
                        job.destinationDirectory + "/" + LevelPath(levels, levels.size()));
                    Failed(failure))
                    return End(failure);
            if (mkdirat(to, entry.name.c_str(), MakingMode) != 0)
                return End(WalkFailure(path, errno));
            return Next::Enter;
        }
        if (S_ISREG(st.st_mode)) {
            Failure failure =
                CopyFileAt(to, entry.name.c_str(), at, entry.name.c_str(),
                           job.destinationDirectory + "/" + path, job.sourceDirectory + "/" + path,
                           job.observer, job.block, &st);
            if (failure.kind == FailureKind::Stopped || failure.kind == FailureKind::UnknownType)
                return End(failure);
            if (Failed(failure))
                return End(WalkFailure(path, failure.error));
        } else if (MakeNodeLike(to, entry.name.c_str(), st) != 0) {
            return End(WalkFailure(path, errno));
        }
        TellCopied(job.observer, path, own, st);
        return Next::Go;
    }

    Next NotEntered(Levels& levels, const WalkEntry& entry, int error) override {
        return End(WalkFailure(levels.empty() ? job.top : PathBelow(levels, entry.name), error));
    }

    Next Left(Levels& levels, Level& left, int) override {
        std::string path = PathBelow(levels, left.name);
        Failure kept =
            KeepDirectory(made.back().fd.get(), statuses.back(), places, placeOf.back(), path);
        if (Failed(kept))
            return End(kept);
        if (!levels.empty())
            if (int error = ReopenLevel(made, made.size() - 2, job.into, MadeFlags))
                return End(WalkFailure(path, error));
        made.pop_back();
        statuses.pop_back();
        placeOf.pop_back();
        return Next::Go;
    }

    Next LostWayUp(const std::string& path, int error) override {
        return End(WalkFailure(path, error));
    }

  private:
    const CopyJob& job;
    Places& places;
    Levels made;
    std::vector<struct stat> statuses; // of each level of the source
    std::vector<size_t> placeOf;       // the index in places of each made level
    struct stat own = {};              // of the entry visited last, a link not followed
};

// Makes the top entry of the copy, of the source's type, as into/partial and
// copies into it; places as for CopyVisitor. known is the entry's own status
// (a link not followed) where the caller has it.
Failure CopyTop(const CopyJob& job, Places& places, const struct stat* known = nullptr) {
    struct stat own, copied = job.st;
    if (known)
        own = *known;
    else if (int error = OwnStatus(job.observer, job.from, job.top, own))
        return Fail(FailureKind::Status, job.source, "", error);
    if (S_ISREG(job.st.st_mode)) {
        Failure failure = CopyFileAt(job.into, job.partial.c_str(), job.from, job.top.c_str(),
                                     job.destination, job.source, job.observer, job.block, &copied);
        if (!Failed(failure))
            TellCopied(job.observer, job.top, own, copied);
        return failure;
    }
    if (!S_ISDIR(job.st.st_mode)) {
        if (MakeNodeLike(job.into, job.partial.c_str(), job.st) != 0)
            return WalkFailure(job.top, errno);
        TellCopied(job.observer, job.top, own, job.st);
        return {};
    }
    if (Failure failure = CheckNotIntoItself(job.st, job.destinationDirectory, job.source,
                                             job.destinationDirectory);
        Failed(failure))
        return failure;
    if (mkdirat(job.into, job.partial.c_str(), MakingMode) != 0)
        return Fail(FailureKind::CreateDirectory, job.destination, "", errno);
    TellCopied(job.observer, job.top, own, job.st);
    CopyVisitor copy(job, places);
    return WalkTree({job.from, job.top, SourceFlags, true, job.sourceDirectory}, copy,
                    job.observer);
}

// The copy's first entry could not be made because its working name was
// taken: nothing was written, and another name may be tried.
bool NameTaken(const Failure& failure, const std::string& top, const std::string& destination) {
    if (failure.error != EEXIST)
        return false;
    if (failure.kind == FailureKind::Create || failure.kind == FailureKind::CreateDirectory)
        return failure.path == destination;
    return failure.kind == FailureKind::Walk && failure.path == top;
}

bool IsThere(int at, const std::string& name) {
    struct stat st;
    return fstatat(at, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

// The entry copied, under its working name, as far as it went: nothing of
// it is left under any name unless it is complete; what cannot be removed
// keeps its record.
Failure Written(PublishGroup& group, const CopyJob& job, const Failure& failure) {
    if (!IsThere(job.into, job.partial) || !Failed(RemoveTree(job.destinationDirectory, job.partial,
                                                              Observer(), Removal::MakeWritable)))
        group.Forget(job.partial);
    return failure;
}

} // namespace

Failure GiveWaitingModes(int into, const Places& places, const std::string& top) {
    for (size_t i = places.size(); i-- > 0;) {
        if (!places[i].waits)
            continue;
        std::vector<size_t> chain;
        for (size_t k = i; k != NoPlace; k = places[k].above)
            chain.push_back(k);
        Fd at;
        std::string path;
        for (size_t j = chain.size(); j-- > 0;) {
            const Place& place = places[chain[j]];
            path = place.above == NoPlace ? top : path + "/" + place.name;
            Fd next(openat(at ? at.get() : into, place.name.c_str(), MadeFlags));
            if (!next)
                return WalkFailure(path, errno);
            at = std::move(next);
        }
        if (KeepMode(at.get(), places[i].mode) != 0)
            return WalkFailure(path, errno);
    }
    return {};
}

namespace {

// Appends the 16 hex digits of value.
void AppendHex(std::string& to, uint64_t value) {
    static const char digits[] = "0123456789abcdef";
    char hex[16];
    for (int i = 15; i >= 0; i--, value >>= 4)
        hex[i] = digits[value & 15];
    to.append(hex, sizeof hex);
}

// ".NAME.WHAT-" and the token in 16 hex digits, or, when that is longer than
// a name may be, ".WHAT-", 16 hex digits of a hash of NAME, "-" and the token.
std::string HiddenName(const std::string& name, const char* what, uint64_t token) {
    size_t length = strlen(what);
    std::string hidden;
    if (1 + name.size() + 1 + length + 1 + 16 <= NAME_MAX) {
        hidden.reserve(1 + name.size() + 1 + length + 1 + 16);
        hidden += '.';
        hidden += name;
        hidden += '.';
        hidden.append(what, length);
        hidden += '-';
        AppendHex(hidden, token);
        return hidden;
    }
    uint64_t hash = 14695981039346656037ull; // FNV-1a
    for (unsigned char c : name) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    hidden.reserve(1 + length + 1 + 16 + 1 + 16);
    hidden += '.';
    hidden.append(what, length);
    hidden += '-';
    AppendHex(hidden, hash);
    hidden += '-';
    AppendHex(hidden, token);
    return hidden;
}

} // namespace

std::string WorkingName(const std::string& name, uint64_t token) {
    return HiddenName(name, "partial", token);
}

std::string AsideName(const std::string& name, uint64_t token) {
    return HiddenName(name, "aside", token);
}

Failure CopyTree(const std::string& destinationDirectory, const std::string& sourceDirectory,
                 const std::string& name, const Observer& observer) {
    if (!GoOn(observer))
        return Fail(FailureKind::Stopped, sourceDirectory);
    CopyPlan plan;
    if (Failure refused =
            PlanCopy(destinationDirectory, sourceDirectory, {name}, CopyOptions(), observer, plan);
        Failed(refused))
        return refused;
    return CopyPlanned(destinationDirectory, sourceDirectory, name, observer);
}

Failure CopyPlanned(const std::string& destinationDirectory, const std::string& sourceDirectory,
                    const std::string& name, const Observer& observer) {
    PublishGroup group(destinationDirectory, Grouping::EachEntry);
    return CopyInto(group, sourceDirectory, name, observer);
}

namespace {

// CopyInto but for the publish of what waits in the group after a failure.
Failure CopyEntryInto(PublishGroup& group, const std::string& sourceDirectory,
                      const std::string& name, const Observer& observer,
                      const std::function<Failure()>& confirmed) {
    const std::string& destinationDirectory = group.directory();
    int from, into;
    if (Failure failure = group.OpenPanes(sourceDirectory, from, into); Failed(failure))
        return failure;
    std::string destination = destinationDirectory + "/" + name;
    std::string source = sourceDirectory + "/" + name;
    std::string top = EntryName(name);
    struct stat own, st;
    if (IsThere(into, top))
        return Fail(FailureKind::Exists, destination);
    // The entry's own status is its status unless it is a symbolic link,
    // which is followed: one call for all but links.
    if (fstatat(from, top.c_str(), &own, AT_SYMLINK_NOFOLLOW) != 0)
        return Fail(FailureKind::Status, source, "", errno);
    st = own;
    if (S_ISLNK(own.st_mode) && fstatat(from, top.c_str(), &st, 0) != 0)
        return Fail(FailureKind::Status, source, "", errno);

    // The working entry is recorded before it is made, under a name of its
    // own: if that is taken, another is drawn.
    auto places = std::make_shared<Places>();
    std::unique_ptr<char[]> block;
    CopyJob job = {into,
                   from,
                   top,
                   group.Take(top),
                   st,
                   destinationDirectory,
                   sourceDirectory,
                   destination,
                   source,
                   observer,
                   block};
    Failure failure;
    for (int attempt = 0;; attempt++) {
        failure = CopyTop(job, *places, &own);
        if (!NameTaken(failure, top, destination) || attempt == 7)
            break;
        job.partial = group.Redraw(top, job.partial);
    }
    if (Failed(failure))
        return Written(group, job, failure);
    Finished finished = {job.partial, top, destination, S_ISDIR(st.st_mode), nullptr, confirmed};
    if (!places->empty())
        // Only now may a directory shut its owner out: until the final name,
        // a cut copy must stay removable.
        finished.named = [places, top, destination, destinationDirectory] {
            Fd at = OpenPassage(destinationDirectory);
            (*places)[0].name = top;
            Failure modes = at ? GiveWaitingModes(at.get(), *places, top)
                               : WalkFailure(destinationDirectory, errno);
            if (Failed(modes))
                return Fail(FailureKind::CopiedUnconfirmed, destination, "", modes.error);
            return Failure();
        };
    return group.Add(std::move(finished), observer);
}

} // namespace

Failure CopyInto(PublishGroup& group, const std::string& sourceDirectory, const std::string& name,
                 const Observer& observer, const std::function<Failure()>& confirmed) {
    Failure failure = CopyEntryInto(group, sourceDirectory, name, observer, confirmed);
    if (!Failed(failure))
        return {};
    // The entries copied before this one are complete: they take their names
    // before the failure is told.
    Failure published = group.Publish(observer);
    return failure.kind == FailureKind::Stopped && Failed(published) ? published : failure;
}

Failure CopyFileData(const std::string& destination, const std::string& source,
                     const Observer& observer) {
    std::unique_ptr<char[]> block;
    return CopyFileAt(AT_FDCWD, destination.c_str(), AT_FDCWD, source.c_str(), destination, source,
                      observer, block);
}

Failure CopyToWorkingName(int into, int from, const std::string& name, const std::string& partial,
                          const struct stat& st, const std::string& destinationDirectory,
                          const std::string& sourceDirectory, const Observer& observer,
                          std::unique_ptr<char[]>& block, Places& places) {
    CopyJob job = {into,
                   from,
                   name,
                   partial,
                   st,
                   destinationDirectory,
                   sourceDirectory,
                   destinationDirectory + "/" + name,
                   sourceDirectory + "/" + name,
                   observer,
                   block};
    places.clear();
    return CopyTop(job, places);
}
