#pragma once

// The last step of a copy: entries complete under their working names in
// one directory take their final names. Each group of them is published with
// one flush of the file system before the renames (it covers every byte of
// them), each entry's rename without replacing, one more flush of the file
// system (on FAT a renamed entry is filled in only then) and one flush of
// the directory, so that a kill or a power cut leaves every entry absent or
// complete under its name. A batch of many small files so costs a few
// flushes of the card, not three for each file.
//
// The working names come from the group, which records them in the journal
// before they are made: a batch's all at once (see JournalHold::Record), and
// their records go again group by group as the entries are published.

#include "engine/journal.h"
#include "engine/operation.h"
#include "engine/walk.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

// An entry complete under its working name in the group's directory.
struct Finished {
    std::string working;     // the name it is complete under
    std::string top;         // its final name, without a trailing slash
    std::string destination; // its final path, which names it in failures
    bool directory = false;
    // Runs once it has its final name, the flushes after the rename confirmed
    // or not: the modes that would have shut its owner out of a working copy.
    // A failure it returns is the entry's, FailureKind::CopiedUnconfirmed.
    std::function<Failure()> named;
    // Runs once its final name is confirmed on the card: a move removes its
    // source then.
    std::function<Failure()> confirmed;
};

// When a group is published: each entry alone as soon as it is complete, or
// once at least PublishInterval of copying has passed since the last publish.
enum class Grouping { EachEntry, ByTime };

// Milliseconds of copying after which a batch publishes what it has done.
constexpr uint64_t PublishInterval = 1000;

class PublishGroup {
  public:
    PublishGroup(const std::string& directory, Grouping grouping);
    // Ends the group (End) if it was not ended.
    ~PublishGroup();
    PublishGroup(const PublishGroup&) = delete;
    PublishGroup& operator=(const PublishGroup&) = delete;

    const std::string& directory() const { return directory_; }
    // The source's folder and the group's, opened as OpenPanes opens them,
    // once for all the entries that come from the same folder; or the walk
    // failure of the first that cannot be.
    Failure OpenPanes(const std::string& sourceDirectory, int& from, int& into);

    // Draws a working name for each entry (names as listed, a directory's
    // with its slash) and records them in the journal with one write, or
    // with as few as keep it within its room: the rest are recorded, a
    // write at a time, when the first of them is taken.
    void Reserve(const std::vector<std::string>& names);
    // The working name to make the entry top under: the one reserved for it,
    // or one drawn and recorded now.
    std::string Take(const std::string& top);
    // The working name that was taken is found in use: another is drawn, and
    // recorded in its place with one write.
    std::string Redraw(const std::string& top, const std::string& taken);
    // The working entry is not there (never made, or removed): its record goes.
    void Forget(const std::string& working);

    // Adds an entry complete under its working name; publishes the group when
    // its time has come. Returns the publish's failure, if it ran and failed.
    Failure Add(Finished entry, const Observer& observer);
    // Publishes the entries that wait, if any. Stops at nothing: an entry that
    // cannot be renamed is removed and the others go on. Returns the first
    // failure: Write when the flush before the renames fails (then every
    // entry of the group is removed, with the first one's path), the failed
    // rename of an entry (Create, or CreateDirectory), CopiedUnconfirmed
    // (with the first entry's path) when a flush after them fails, or what
    // an entry's named or confirmed returned. The observer hears of the
    // flush (flushing) before it begins.
    Failure Publish(const Observer& observer);
    // Publishes what waits and drops the records of the names reserved and
    // never taken.
    Failure End(const Observer& observer);

  private:
    JournalHold& Journal();
    void RecordNext(const std::string& top);

    std::string directory_;
    Grouping grouping_;
    uint64_t lastPublish_;
    std::unique_ptr<JournalHold> journal_; // taken when the first name is
    std::string sourceDirectory_;
    Fd from_, into_;
    std::vector<std::string> unreserved_; // tops still to be recorded, in order
    size_t nextUnreserved_ = 0;
    std::unordered_map<std::string, std::string> reserved_; // top: working name
    std::vector<Finished> waiting_;
    std::vector<std::string> unused_; // reserved names whose records go at the end
};
