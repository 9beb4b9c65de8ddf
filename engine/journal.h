#pragma once

// The journal lists the working entries of the copies in progress, so that
// those a kill or a power cut left behind are removed later, and nothing
// else ever is: each record names a folder by its absolute path and the
// working entry in it, and is on the card before the entry is made. A
// command holds the journal (an flock on its folder) while it runs; the
// records found when a command takes it belong to commands that did not end,
// and their entries are removed then. Nothing about the journal ever stops a
// copy: one that cannot be read, is damaged or cannot be written is passed
// over, and a copy without it goes on (its working name keeps it apart from
// the user's entries; a cut then leaves the entry until it is deleted by hand).

#include "fs/slot_file.h"

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

// The journal's file in its folder, a slot file (fs/slot_file.h): made by
// the first record and kept from then on, rewritten in place, so that a
// write of the journal on FAT touches no directory entry and no cluster
// chain. Between commands it holds no record.
extern const char* const JournalName;

// Where the journal lives: ownFolder (travok's own) where it can be written,
// otherwise HOME/.local/state/travok, made if need be (home may be null);
// empty when neither can be had.
std::string PickJournalFolder(const std::string& ownFolder, const char* home);

// Where the journal lives; empty, the default, for none.
void SetJournalFolder(const std::string& folder);
const std::string& JournalFolder();

// One working entry in progress: what the record is, the command that wrote
// it (its process) and the entry.
//
// A "replace" record is a file replaced where a rename over a name is not
// atomic (FAT): its new file is the working entry name, written beside the
// old file target, which is moved aside to aside before the new file takes
// its name. step says how far it has come, each step on the card before the
// next begins: "writing" the new file, which is "complete" (of size bytes)
// and flushed before the old file (of oldSize bytes) is moved "aside", then
// "named". The clean-up finishes or undoes the replacement from what it
// finds: it never deletes an entry moved aside while the name lacks a
// complete file, only a new file not yet complete, and where two names might
// share the same clusters (a cut during the flush of a rename on FAT) it
// touches neither and keeps the record.
struct JournalRecord {
    std::string kind; // "partial": the working entry of a copy; "replace"
    long owner = 0;
    std::string directory; // absolute
    std::string name;
    std::string target = "", aside = "", step = ""; // of a "replace"
    long long size = -1, oldSize = -1;
};

// The journal as a file: a first line, then a line a record, whose paths are
// written in hex so that any bytes, newlines included, survive. A line that
// cannot be read is left out.
std::string JournalText(const std::vector<JournalRecord>& records);
std::vector<JournalRecord> ParseJournal(const std::string& text);

// A command's hold on the journal. Taking it, without waiting, also removes
// what the records of earlier commands name; when another command holds it,
// or there is no journal, it is not held, and records are not written.
class JournalHold {
  public:
    JournalHold();
    ~JournalHold();
    JournalHold(const JournalHold&) = delete;
    JournalHold& operator=(const JournalHold&) = delete;

    bool held() const { return lock_ >= 0; }
    // Adds the record of a working entry about to be made in directory (a
    // relative path is taken from the working directory), durably. True when
    // it was written.
    bool Record(const std::string& directory, const std::string& name);
    // Records the working entries names, in that order, with one write: as
    // many as keep the journal within JournalRoom, so that it can always be
    // read back. Returns how many were written.
    size_t Record(const std::string& directory, const std::vector<std::string>& names);
    // The bytes that records written together may still take.
    size_t Room() const;
    // Drops the record once the entry has its final name or is gone.
    void Drop(const std::string& directory, const std::string& name);
    // Record and Drop for many entries, each in one write: pairs of a
    // directory and a name.
    bool RecordAll(const std::vector<std::pair<std::string, std::string>>& entries);
    void DropAll(const std::vector<std::pair<std::string, std::string>>& entries);
    // Adds records of either kind (directory as for Record; the owner is set
    // here), durably, in one write. True when it was written.
    bool RecordEntries(const std::vector<JournalRecord>& records);
    // Gives this command's "replace" records of the entries (pairs of a
    // directory and a working name) the step, and with it, where sizes is not
    // empty, each its new file's size; durably, in one write. True when it
    // was written.
    bool SetStep(const std::vector<std::pair<std::string, std::string>>& entries,
                 const std::string& step, const std::vector<long long>& sizes = {});
    // Drops the records of all the names with one write.
    void Drop(const std::string& directory, const std::vector<std::string>& names);
    // Drops the record of name and adds that of next, with one write: a
    // working name was found taken and another is tried. True when next's
    // record was written.
    bool Replace(const std::string& directory, const std::string& name, const std::string& next);

  private:
    bool Add(const std::string& directory, const std::vector<std::string>& names, size_t room,
             size_t& added);
    bool Write();
    int lock_ = -1;
    std::vector<JournalRecord> records_;
    SlotFile slots_;
    bool older_ = false; // the file is an older travok's journal
};

// The most a journal grows to with records written together: half of what
// it can be read back at, which leaves room for single ones.
extern const size_t JournalRoom;

// At least the bytes the record of the working entry name in directory takes.
size_t RecordSize(const std::string& directory, const std::string& name);

// Takes and releases the journal once, for the clean-up at start-up.
void CleanUpJournal();
