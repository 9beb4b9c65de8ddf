#include "engine/journal.h"

#include "engine/remove.h"
#include "engine/walk.h"
#include "fs/hex.h"
#include "fs/kernel.h"
#include "fs/slot_file.h"
#include "fs/small_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <sstream>
#include <string_view>
#include <unordered_set>

namespace {

std::string Folder;

constexpr const char* FirstLine = "travok journal 1";

// The bytes of hex, or false when it is not hex of at least one byte.
bool FromSomeHex(const std::string& hex, std::string& bytes) {
    return !hex.empty() && FromHex(hex, bytes);
}

// directory as an absolute path, from the working directory; empty when
// that cannot be told.
std::string Absolute(const std::string& directory) {
    if (!directory.empty() && directory[0] == '/')
        return directory;
    char cwd[4096];
    if (!getcwd(cwd, sizeof cwd))
        return "";
    return std::string(cwd) + "/" + directory;
}

std::string InFolder(const char* name) {
    return Folder + "/" + name;
}

// A working name is a single name that begins with a dot: never a path, never
// "." or "..".
bool IsWorkingName(const std::string& name) {
    return name.size() > 2 && name[0] == '.' && name.find('/') == std::string::npos;
}

// Removes the working entry a record names, if it is there. False when the
// record must stay for a later clean-up: its folder cannot be reached now (a
// card that is not in), or the entry could not be removed.
bool RecoverReplacement(const JournalRecord& record);

bool RemoveLeftover(const JournalRecord& record) {
    if (record.kind == "replace")
        return RecoverReplacement(record);
    Fd at = OpenPassage(record.directory);
    if (!at)
        return false;
    struct stat st;
    if (fstatat(at.get(), record.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT;
    return !Failed(RemoveTree(record.directory, record.name, Observer(), Removal::MakeWritable));
}

// The record of this command's working entry name in directory.
JournalRecord PartialRecord(const std::string& directory, const std::string& name) {
    JournalRecord record;
    record.kind = "partial";
    record.owner = static_cast<long>(getpid());
    record.directory = Absolute(directory);
    record.name = name;
    return record;
}

// One name of a replacement as the clean-up finds it.
struct Found {
    bool there = false;
    int error = 0; // why it could not be looked at, unless it is not there
    struct stat st = {};
};

Found Look(int at, const std::string& name) {
    Found found;
    found.there = fstatat(at, name.c_str(), &found.st, AT_SYMLINK_NOFOLLOW) == 0;
    if (!found.there && errno != ENOENT)
        found.error = errno;
    return found;
}

bool IsFileOf(const Found& found, long long size) {
    return found.there && S_ISREG(found.st.st_mode) && size >= 0 && found.st.st_size == size;
}

// Finishes or undoes the replacement the record names, as JournalRecord
// says: true once nothing of it is left to do.
bool RecoverReplacement(const JournalRecord& record) {
    Fd at = OpenPassage(record.directory);
    if (!at)
        return false;
    Found name = Look(at.get(), record.target), fresh = Look(at.get(), record.name),
          aside = Look(at.get(), record.aside);
    if (name.error || fresh.error || aside.error)
        return false;
    auto remove = [&](const std::string& entry) {
        return RemoveEmptied(at.get(), entry.c_str()) == 0;
    };
    // A rename, then the flushes that make it last on FAT.
    auto take = [&](const std::string& from) {
        std::string folder = record.directory + "/";
        return RenameWithoutReplacing((folder + from).c_str(), (folder + record.target).c_str()) ==
                   0 &&
               FlushRename(record.directory.c_str()) == 0;
    };
    bool complete = record.step != "writing";
    if (!complete) // the new file was not complete, and nothing was renamed yet
        return !fresh.there || remove(record.name);
    if (!name.there) {
        // The name missing and a complete new file: it takes the name; only
        // the old one: it goes back.
        if (IsFileOf(fresh, record.size))
            return take(record.name) && (!aside.there || remove(record.aside));
        if (IsFileOf(aside, record.oldSize))
            return take(record.aside) && (!fresh.there || remove(record.name));
        return false;
    }
    if (aside.there) {
        // The name complete with the new file, the old one still aside: the
        // old one goes. Before the new file's rename is known to be on the
        // card, the new file must be gone from its working name, or the two
        // names may be one file.
        if (record.step == "named" || (IsFileOf(name, record.size) && !fresh.there))
            return remove(record.aside);
        // The new file's rename cut off before its entry was filled in: an
        // empty entry under the name, which holds no cluster; the old file
        // goes back.
        if (!fresh.there && IsFileOf(name, 0) && record.size != 0 &&
            IsFileOf(aside, record.oldSize))
            return remove(record.target) && take(record.aside);
        // The old file's move aside cut off before its entry was filled in:
        // an empty entry that holds no cluster, and the old file still under
        // its name.
        if (record.step == "complete" && aside.st.st_size == 0 && record.oldSize != 0 &&
            IsFileOf(name, record.oldSize))
            return remove(record.aside) && (!fresh.there || remove(record.name));
        return false;
    }
    // The name there and nothing aside: before the old file's move aside was
    // on the card, the old file stays and the new one goes; after it, the
    // name holds the new one.
    if (!fresh.there)
        return true;
    if (record.step == "complete")
        return remove(record.name);
    return false;
}

} // namespace

const char* const JournalName = "travok.journal";
const size_t JournalRoom = SmallFileLimit / 2;

std::string PickJournalFolder(const std::string& ownFolder, const char* home) {
    if (!ownFolder.empty() && access(ownFolder.c_str(), W_OK | X_OK) == 0)
        return ownFolder;
    if (!home || home[0] != '/')
        return "";
    std::string folder = home;
    for (const char* part : {"/.local", "/state", "/travok"}) {
        folder += part;
        if (mkdir(folder.c_str(), 0700) == 0) {
            // On the disc before the journal is made in it: on FAT a folder
            // not yet flushed can be left naming a free cluster.
            FlushRenameOf(folder.c_str());
        } else if (errno != EEXIST) {
            return "";
        }
    }
    return access(folder.c_str(), W_OK | X_OK) == 0 ? folder : "";
}

void SetJournalFolder(const std::string& folder) {
    Folder = folder;
}

const std::string& JournalFolder() {
    return Folder;
}

bool IsStep(const std::string& step) {
    return step == "writing" || step == "complete" || step == "aside" || step == "named";
}

std::string JournalText(const std::vector<JournalRecord>& records) {
    std::string text = std::string(FirstLine) + "\n";
    for (const JournalRecord& r : records) {
        text += r.kind + " " + std::to_string(r.owner) + " " + Hex(r.directory) + " " + Hex(r.name);
        if (r.kind == "replace")
            text += " " + Hex(r.target) + " " + Hex(r.aside) + " " + r.step + " " +
                    std::to_string(r.size) + " " + std::to_string(r.oldSize);
        text += "\n";
    }
    return text;
}

std::vector<JournalRecord> ParseJournal(const std::string& text) {
    std::vector<JournalRecord> records;
    size_t end = text.find('\n');
    if (end == std::string::npos || text.compare(0, end, FirstLine) != 0)
        return records;
    // A line counts only with its newline: one cut short is left out.
    for (size_t at = end + 1; (end = text.find('\n', at)) != std::string::npos; at = end + 1) {
        std::istringstream fields(text.substr(at, end - at));
        JournalRecord r;
        std::string directory, name, target, aside, rest;
        if (!(fields >> r.kind >> r.owner >> directory >> name))
            continue;
        if (r.kind == "replace" &&
            (!(fields >> target >> aside >> r.step >> r.size >> r.oldSize) ||
             !FromSomeHex(target, r.target) || !FromSomeHex(aside, r.aside) || !IsStep(r.step) ||
             r.target.find('/') != std::string::npos || r.target == "." || r.target == ".." ||
             !IsWorkingName(r.aside)))
            continue;
        if (fields >> rest || (r.kind != "partial" && r.kind != "replace") ||
            !FromSomeHex(directory, r.directory) || !FromSomeHex(name, r.name) ||
            r.directory[0] != '/' || !IsWorkingName(r.name))
            continue;
        records.push_back(r);
    }
    return records;
}

JournalHold::JournalHold() {
    if (Folder.empty())
        return;
    // The folder itself is locked, so that nothing but the journal is ever
    // added to it.
    lock_ = open(Folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (lock_ >= 0 && (access(Folder.c_str(), W_OK) != 0 || flock(lock_, LOCK_EX | LOCK_NB) != 0)) {
        close(lock_);
        lock_ = -1;
    }
    if (lock_ < 0)
        return;
    // No other command runs: what the records name was left by a cut.
    std::string text;
    slots_.path = InFolder(JournalName);
    if (ReadSlotFile(slots_, text) != 0) {
        // A journal as an older travok wrote it, whole under its name: it is
        // written so until its records are gone.
        std::string older;
        if (ReadSmallFile(slots_.path, older) != 0 ||
            older.compare(0, strlen(FirstLine) + 1, std::string(FirstLine) + "\n") != 0)
            return;
        older_ = true;
        text.swap(older);
    }
    std::vector<JournalRecord> found = ParseJournal(text);
    for (const JournalRecord& record : found)
        if (!RemoveLeftover(record))
            records_.push_back(record);
    if (records_.size() != found.size() || JournalText(found) != text)
        Write();
}

JournalHold::~JournalHold() {
    if (lock_ >= 0)
        close(lock_);
}

bool JournalHold::Record(const std::string& directory, const std::string& name) {
    size_t added = 0;
    return Add(directory, {name}, SmallFileLimit, added) && added == 1;
}

size_t JournalHold::Record(const std::string& directory, const std::vector<std::string>& names) {
    size_t added = 0;
    return Add(directory, names, JournalRoom, added) ? added : 0;
}

bool JournalHold::Add(const std::string& directory, const std::vector<std::string>& names,
                      size_t room, size_t& added) {
    added = 0;
    std::string absolute = Absolute(directory);
    if (!held() || absolute.empty() || names.empty())
        return false;
    size_t size = JournalText(records_).size();
    long owner = static_cast<long>(getpid());
    for (const std::string& name : names) {
        JournalRecord record = {"partial", owner, absolute, name};
        size += JournalText({record}).size() - JournalText({}).size();
        if (size > room)
            break;
        records_.push_back(record);
        added++;
    }
    if (added == 0)
        return false;
    if (Write())
        return true;
    records_.resize(records_.size() - added);
    added = 0;
    return false;
}

size_t JournalHold::Room() const {
    size_t size = JournalText(records_).size();
    return held() && size < JournalRoom ? JournalRoom - size : 0;
}

size_t RecordSize(const std::string& directory, const std::string& name) {
    // kind, owner (at most 20 digits), the hex, three spaces and a newline
    return 7 + 20 + 2 * (directory.size() + 1 + name.size()) + 4;
}

void JournalHold::Drop(const std::string& directory, const std::string& name) {
    Drop(directory, std::vector<std::string>{name});
}

void JournalHold::Drop(const std::string& directory, const std::vector<std::string>& names) {
    std::string absolute = Absolute(directory);
    std::unordered_set<std::string> dropped(names.begin(), names.end());
    long owner = static_cast<long>(getpid());
    auto kept = std::remove_if(records_.begin(), records_.end(), [&](const JournalRecord& r) {
        return r.owner == owner && r.directory == absolute && dropped.count(r.name) != 0;
    });
    if (kept == records_.end())
        return;
    records_.erase(kept, records_.end());
    Write();
}

bool JournalHold::Replace(const std::string& directory, const std::string& name,
                          const std::string& next) {
    std::string absolute = Absolute(directory);
    long owner = static_cast<long>(getpid());
    for (JournalRecord& r : records_)
        if (r.owner == owner && r.directory == absolute && r.name == name) {
            std::string was = r.name;
            r.name = next;
            if (JournalText(records_).size() <= SmallFileLimit && Write())
                return true;
            r.name = was;
            return false;
        }
    return Record(directory, next);
}

bool JournalHold::RecordAll(const std::vector<std::pair<std::string, std::string>>& entries) {
    if (!held())
        return false;
    size_t before = records_.size();
    for (const auto& [directory, name] : entries) {
        JournalRecord record = PartialRecord(directory, name);
        if (record.directory.empty())
            continue;
        records_.push_back(record);
    }
    if (records_.size() == before || Write())
        return records_.size() - before == entries.size();
    records_.resize(before);
    return false;
}

void JournalHold::DropAll(const std::vector<std::pair<std::string, std::string>>& entries) {
    if (records_.empty() || entries.empty())
        return;
    // The entries by folder and name, sorted for one look-up a record; a
    // folder is made absolute once for a run of entries in it.
    std::vector<std::string> folders;
    folders.reserve(entries.size()); // never moved: gone points into them
    std::vector<std::pair<std::string_view, std::string_view>> gone;
    gone.reserve(entries.size());
    for (size_t i = 0; i < entries.size(); i++) {
        if (i == 0 || entries[i].first != entries[i - 1].first)
            folders.push_back(Absolute(entries[i].first));
        gone.emplace_back(folders.back(), entries[i].second);
    }
    std::sort(gone.begin(), gone.end());
    size_t before = records_.size();
    long self = static_cast<long>(getpid());
    records_.erase(std::remove_if(records_.begin(), records_.end(),
                                  [&](const JournalRecord& r) {
                                      return r.owner == self &&
                                             std::binary_search(
                                                 gone.begin(), gone.end(),
                                                 std::pair<std::string_view, std::string_view>(
                                                     r.directory, r.name));
                                  }),
                   records_.end());
    if (records_.size() != before)
        Write();
}

bool JournalHold::RecordEntries(const std::vector<JournalRecord>& records) {
    if (!held() || records.empty())
        return false;
    size_t before = records_.size();
    for (JournalRecord record : records) {
        record.owner = static_cast<long>(getpid());
        record.directory = Absolute(record.directory);
        if (!record.directory.empty())
            records_.push_back(record);
    }
    if (records_.size() - before == records.size() && Write())
        return true;
    records_.resize(before);
    return false;
}

bool JournalHold::SetStep(const std::vector<std::pair<std::string, std::string>>& entries,
                          const std::string& step, const std::vector<long long>& sizes) {
    if (!held())
        return false;
    // Each entry's place in entries, by folder and name: one look-up a
    // record, however many the group has.
    std::map<std::pair<std::string, std::string>, size_t> places;
    for (size_t i = 0; i < entries.size(); i++)
        places[{Absolute(entries[i].first), entries[i].second}] = i;
    long self = static_cast<long>(getpid());
    for (JournalRecord& r : records_) {
        if (r.kind != "replace" || r.owner != self)
            continue;
        auto place = places.find({r.directory, r.name});
        if (place == places.end())
            continue;
        r.step = step;
        if (place->second < sizes.size())
            r.size = sizes[place->second];
    }
    return Write();
}

bool JournalHold::Write() {
    if (!older_)
        return WriteSlotFile(slots_, JournalText(records_)) == 0;
    if (!records_.empty())
        return ReplaceSmallFile(slots_.path, JournalText(records_)) == 0;
    // The older journal holds no record any more: it goes, and the next
    // write makes the journal anew.
    if (RemoveSmallFile(slots_.path) != 0)
        return false;
    older_ = false;
    slots_ = SlotFile{slots_.path};
    return true;
}

void CleanUpJournal() {
    JournalHold hold;
}
