#pragma once

// An update copies entries onto names the target may have already, as the
// plan of an update (PlanCopy with TakenName::Update) lists it: what is
// missing is copied as a copy makes it, a file that is not the same and not
// newer in the target is replaced, and nothing in the target is ever
// deleted. Every entry is written under a working name beside its final
// place, recorded in the journal before it is made, and takes its place only
// when it is complete and flushed, so that at any moment of a power cut or a
// kill a name holds the whole old file or the whole new one.
//
// Completed entries are published in groups: one flush of the target's file
// system for the group, then each entry's rename (a new one without
// replacing, a replacement over the old file, which the kernel does
// atomically), then one more flush (FAT fills in a renamed entry only then)
// and a flush of each folder renamed into. A group is published when at
// least a second of copying has passed since the last one, and at the end.
// The journal is written once for many working names, and their records are
// dropped group by group.
//
// Nothing changed since the plan is written over: just before a replacement
// takes its name, the old file is looked at again, and one that is no
// longer the file the plan saw (its size, time, or where the inodes keep
// their numbers, its inode) keeps its name and its contents and counts as
// kept; another type of entry in its place refuses the update there. Where a
// rename over a name is atomic, a name removed since gets the new file
// without replacing anything.
//
// Where a rename over a name may not be atomic (FAT, whose rename over a name
// can leave it pointing at clusters already freed), a replacement moves the
// old file aside under a working name of its own first, and the journal
// records each step, each after the flush that puts the one before on the
// card: the new file written and flushed ("complete"), the old files moved
// aside and flushed ("aside"), the new files named and flushed ("named"),
// the old files removed: held open while their entries go and the card is
// flushed, so that their clusters are freed only once no entry on the card
// points at them. There the flush of the file system, then one folder's
// (which flushes the card), stands for the flush of each folder. The next
// start finishes or undoes a replacement that was cut off (see
// JournalRecord).

#include "engine/copy.h"
#include "engine/journal.h"
#include "engine/plan.h"
#include "engine/walk.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// What an update did with the regular files of its job: replaced, written
// new, left as the same, kept as newer in the target.
struct UpdateCounts {
    unsigned long long updated = 0, added = 0, same = 0, kept = 0;
};

// A working entry complete and waiting for its group's publish.
struct Completed {
    size_t action; // in the plan
    Places places; // of a new folder, whose modes wait for its final name
};

// One update in progress: the plan it runs, and where it is.
struct UpdateJob {
    std::string destinationDirectory, sourceDirectory;
    const CopyPlan& plan;
    const Observer& observer;
    Fd from, into;
    JournalHold journal;
    std::vector<std::string> working; // each action's working name, once drawn
    std::vector<std::string> aside;   // on FAT, where each replacement's old file goes
    bool fat = false;                 // the target is FAT: replacements go through aside
    size_t recorded = 0;              // actions whose working names are in the journal
    size_t next = 0;                  // the action to run next
    std::vector<Completed> finished;  // not yet published
    std::chrono::steady_clock::time_point published;
    std::unique_ptr<char[]> block;
    std::string here;               // the folder of the last action, below the panes'
    std::string intoPath, fromPath; // the same in the target and in the source
    Fd intoHere, fromHere;
    UpdateCounts counts;

    UpdateJob(const std::string& destinationDirectory, const std::string& sourceDirectory,
              const CopyPlan& plan, const Observer& observer);
};

// Takes the panes' folders, then the journal (which removes what earlier
// copies cut off left). Counts the files the plan leaves. Returns the walk
// failure of a folder that cannot be opened.
Failure StartUpdate(UpdateJob& job);

// Runs the actions of the job's name of index entry, in the plan's order,
// publishing a group when its time has come. Returns the first failure, or a
// stop the observer asked for; the entry in progress is removed then.
Failure UpdateEntry(UpdateJob& job, size_t entry);

// Ends the job after its last entry, or after failure, the first failure or
// stop (none when it ran to its end): publishes the entries that are
// complete, removes what is left under a working name and drops the
// journal's records. Returns failure, or where it had none, a failure of the
// publish.
Failure EndUpdate(UpdateJob& job, const Failure& failure);

// The whole update of the names (entries of sourceDirectory) into
// destinationDirectory: its plan, then each name, then the end. starting,
// where given, is told each name as its update begins.
Failure UpdateTree(const std::string& destinationDirectory, const std::string& sourceDirectory,
                   const std::vector<std::string>& names, const Observer& observer,
                   UpdateCounts& counts,
                   const std::function<void(const std::string&)>& starting = nullptr);
