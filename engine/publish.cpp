#include "engine/publish.h"

#include "engine/copy.h"
#include "engine/remove.h"
#include "engine/walk.h"
#include "fs/kernel.h"
#include "fs/paths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

namespace {

bool IsThere(int at, const std::string& name) {
    struct stat st;
    return fstatat(at, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

// A descriptor to flush through: the destination directory read-only, which
// also lets its entries be flushed; or, where it may be written and searched
// but not read, the new entry itself when it is a file or a directory that
// can be opened without side effects. Empty when neither can be had.
Fd FlushHandle(int into, const std::string& working, bool& isDirectory) {
    Fd at(openat(into, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    isDirectory = static_cast<bool>(at);
    if (!at) {
        struct stat st;
        if (fstatat(into, working.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            (S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)))
            at = Fd(openat(into, working.c_str(), O_RDONLY | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC));
    }
    return at;
}

// Removes a working entry of the group that is not to be published; true when
// it is gone, so that its record may go.
bool Removed(int into, const std::string& directory, const std::string& working) {
    return !IsThere(into, working) ||
           !Failed(RemoveTree(directory, working, Observer(), Removal::MakeWritable));
}

// The first failure of a publish is the one it returns.
void Keep(Failure& first, const Failure& failure) {
    if (!Failed(first))
        first = failure;
}

} // namespace

PublishGroup::PublishGroup(const std::string& directory, Grouping grouping)
    : directory_(directory), grouping_(grouping), lastPublish_(Clock()) {}

PublishGroup::~PublishGroup() {
    End(Observer());
}

JournalHold& PublishGroup::Journal() {
    // Taking the journal removes what earlier copies cut off by a kill or a
    // power cut left.
    if (!journal_)
        journal_ = std::make_unique<JournalHold>();
    return *journal_;
}

void PublishGroup::Reserve(const std::vector<std::string>& names) {
    for (const std::string& name : names)
        unreserved_.push_back(EntryName(name));
    if (nextUnreserved_ < unreserved_.size())
        RecordNext(unreserved_[nextUnreserved_]);
}

// Records the working names of the reserved entries from top on, as many as
// the journal has room for, with one write.
void PublishGroup::RecordNext(const std::string& top) {
    if (nextUnreserved_ >= unreserved_.size() || unreserved_[nextUnreserved_] != top)
        return;
    if (!Journal().held()) { // no records: Take draws each name as it goes
        nextUnreserved_ = unreserved_.size();
        return;
    }
    size_t room = Journal().Room();
    std::vector<std::string> names;
    uint64_t tokens[32];
    size_t tokensLeft = 0; // drawn a handful at a time, not a call each
    for (size_t i = nextUnreserved_; i < unreserved_.size(); i++) {
        if (tokensLeft == 0) {
            tokensLeft = std::min(sizeof tokens / sizeof *tokens, unreserved_.size() - i);
            RandomTokens(tokens, tokensLeft);
        }
        std::string working = WorkingName(unreserved_[i], tokens[--tokensLeft]);
        size_t size = RecordSize(directory_, working);
        if (size > room)
            break;
        room -= size;
        names.push_back(working);
    }
    // Without a journal, or without room in it, the entry goes on
    // unrecorded, as a single copy does.
    size_t recorded = names.empty() ? 0 : Journal().Record(directory_, names);
    if (recorded == 0) {
        nextUnreserved_++;
        return;
    }
    for (size_t i = 0; i < recorded; i++)
        reserved_[unreserved_[nextUnreserved_ + i]] = names[i];
    nextUnreserved_ += recorded;
}

std::string PublishGroup::Take(const std::string& top) {
    RecordNext(top);
    auto found = reserved_.find(top);
    if (found != reserved_.end()) {
        std::string working = found->second;
        reserved_.erase(found);
        return working;
    }
    std::string working = WorkingName(top, RandomToken());
    Journal().Record(directory_, working);
    return working;
}

std::string PublishGroup::Redraw(const std::string& top, const std::string& taken) {
    std::string working = WorkingName(top, RandomToken());
    Journal().Replace(directory_, taken, working);
    return working;
}

void PublishGroup::Forget(const std::string& working) {
    Journal().Drop(directory_, working);
}

Failure PublishGroup::OpenPanes(const std::string& sourceDirectory, int& from, int& into) {
    if (!from_ || sourceDirectory != sourceDirectory_) {
        from_.reset();
        into_.reset();
        if (Failure failure = ::OpenPanes(sourceDirectory, directory_, from_, into_);
            Failed(failure)) {
            from_.reset();
            into_.reset();
            return failure;
        }
        sourceDirectory_ = sourceDirectory;
    }
    from = from_.get();
    into = into_.get();
    return {};
}

Failure PublishGroup::Add(Finished entry, const Observer& observer) {
    waiting_.push_back(std::move(entry));
    // Every name recorded is taken, and more are to come: the records of the
    // entries published go, so that the journal has room for the next ones.
    bool reservedAll = reserved_.empty() && nextUnreserved_ < unreserved_.size();
    if (grouping_ == Grouping::ByTime && !reservedAll && Clock() - lastPublish_ < PublishInterval)
        return {};
    return Publish(observer);
}

Failure PublishGroup::Publish(const Observer& observer) {
    if (waiting_.empty())
        return {};
    if (observer.flushing)
        observer.flushing();
    std::vector<Finished> group = std::move(waiting_);
    waiting_.clear();
    const Finished& first = group.front();
    Fd into = OpenPassage(directory_);
    if (!into) // the records stay, for the clean-up to remove the entries later
        return Fail(FailureKind::Write, first.destination, "", errno);
    bool isDirectory = false;
    Fd at = FlushHandle(into.get(), first.working, isDirectory);
    auto flush = [&] { return at ? FlushFileSystem(at.get()) : (sync(), 0); };

    Failure failure;
    // the working names whose records go: with those of the entries
    // published, those reserved and never taken, at the end
    std::vector<std::string> gone = std::move(unused_);
    unused_.clear();
    std::vector<const Finished*> named;
    if (flush() != 0) {
        failure = Fail(FailureKind::Write, first.destination, "", errno);
        for (const Finished& entry : group)
            if (Removed(into.get(), directory_, entry.working))
                gone.push_back(entry.working);
        Journal().Drop(directory_, gone);
        lastPublish_ = Clock();
        return failure;
    }
    for (const Finished& entry : group) {
        std::string from = directory_ + "/" + entry.working;
        std::string to = directory_ + "/" + entry.top;
        if (RenameWithoutReplacing(from.c_str(), to.c_str()) == 0) {
            named.push_back(&entry);
            gone.push_back(entry.working);
            continue;
        }
        Keep(failure, Fail(entry.directory ? FailureKind::CreateDirectory : FailureKind::Create,
                           entry.destination, "", errno));
        if (Removed(into.get(), directory_, entry.working))
            gone.push_back(entry.working);
    }
    bool confirmed = true;
    if (!named.empty() && (flush() != 0 || (isDirectory && FlushDirectory(at.get()) != 0))) {
        Keep(failure, Fail(FailureKind::CopiedUnconfirmed, named.front()->destination, "", errno));
        confirmed = false;
    }
    Journal().Drop(directory_, gone);
    for (const Finished* entry : named) {
        Failure kept = entry->named ? entry->named() : Failure();
        if (Failed(kept)) {
            Keep(failure, kept);
            continue;
        }
        if (confirmed && entry->confirmed)
            Keep(failure, entry->confirmed());
    }
    lastPublish_ = Clock();
    return failure;
}

Failure PublishGroup::End(const Observer& observer) {
    for (const auto& [top, working] : reserved_)
        unused_.push_back(working);
    reserved_.clear();
    unreserved_.clear();
    nextUnreserved_ = 0;
    Failure failure = Publish(observer);
    if (!unused_.empty())
        Journal().Drop(directory_, unused_);
    unused_.clear();
    return failure;
}
