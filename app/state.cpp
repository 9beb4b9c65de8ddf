/*
 * Turns a SavedState into keyed text and back, and moves that text to and from a slot file. Saving
 * goes from SaveState through WriteState and StateText; loading goes from ReadState through
 * ParseState, which gathers the lines into a map before it interprets their values. Both
 * directions use the same tables of words, so what is written is what is accepted. SaveState
 * depends on an earlier SetStateFolder, while ReadState and WriteState take the folder from their
 * caller.
 */
#include "app/state.h"

#include "fs/hex.h"
#include "fs/slot_file.h"
#include "fs/small_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>

const char* const StateName = "travok.state";

namespace {

// While this is empty, SaveState writes nothing and reports ENOENT.
std::string Folder;

constexpr const char* FirstLine = "travok state 1";
// The position is the meaning: a comparison or a bool picks the word, here and in the two tables
// below. Reordering or renaming the words changes how files already saved are read.
const char* const PaneKeys[2] = {"left", "right"};
// The hidden entries, shown or hidden.
const char* const HiddenValues[2] = {"shown", "hidden"};
// The order of the listings.
const char* const OrderValues[2] = {"bytes", "natural"};

// Hex holds no blank or newline, so these can separate the fields whatever the value is; the key
// itself must hold neither. The focus "right" gives the line "focus 7269676874".
void AddLine(std::string& text, const std::string& key, const std::string& value) {
    text += key + " " + Hex(value) + "\n";
}

// The settings of a text, by key. False when a line is cut short or is not
// a key and a hex value.
bool ReadLines(const std::string& text, std::map<std::string, std::string>& values) {
    size_t end = text.find('\n');
    if (end == std::string::npos || text.compare(0, end, FirstLine) != 0)
        return false;
    for (size_t at = end + 1; at < text.size(); at = end + 1) {
        end = text.find('\n', at);
        if (end == std::string::npos)
            return false;
        size_t blank = text.find(' ', at);
        // Refuses an empty key and a line without a blank: the search runs past the line's end, so
        // a blank found in a later line, or npos, is at or beyond end.
        if (blank == at || blank >= end)
            return false;
        std::string value;
        if (!FromHex(text.substr(blank + 1, end - blank - 1), value))
            return false;
        // A repeated key keeps its last value.
        values[text.substr(at, blank - at)] = value;
    }
    return true;
}

// The choice of two that the key holds: false for the first value, true for
// the second; a file without the key keeps the default. False when the value
// is neither.
bool ReadChoice(const std::map<std::string, std::string>& values, const char* key,
                const char* const choices[2], bool& choice) {
    auto found = values.find(key);
    if (found == values.end())
        return true;
    if (found->second != choices[0] && found->second != choices[1])
        return false;
    choice = found->second == choices[1];
    return true;
}

} // namespace

bool operator==(const PaneState& a, const PaneState& b) {
    return a.directory == b.directory && a.entry == b.entry;
}

bool operator==(const SavedState& a, const SavedState& b) {
    return a.panes[0] == b.panes[0] && a.panes[1] == b.panes[1] && a.focusedPane == b.focusedPane &&
           a.hideHidden == b.hideHidden && a.naturalOrder == b.naturalOrder;
}

std::string StateText(const SavedState& state) {
    std::string text = std::string(FirstLine) + "\n";
    // Any focusedPane other than 1 is written as "left", which keeps the index within the table.
    AddLine(text, "focus", PaneKeys[state.focusedPane == 1]);
    for (int i = 0; i < 2; i++) {
        AddLine(text, std::string(PaneKeys[i]) + ".directory", state.panes[i].directory);
        AddLine(text, std::string(PaneKeys[i]) + ".entry", state.panes[i].entry);
    }
    AddLine(text, "hidden", HiddenValues[state.hideHidden]);
    AddLine(text, "order", OrderValues[state.naturalOrder]);
    return text;
}

bool ParseState(const std::string& text, SavedState& state) {
    std::map<std::string, std::string> values;
    if (!ReadLines(text, values))
        return false;
    // Filled apart from the caller's state, which is assigned only after every check has passed.
    SavedState read;
    auto focus = values.find("focus");
    if (focus != values.end()) {
        if (focus->second != PaneKeys[0] && focus->second != PaneKeys[1])
            return false;
        read.focusedPane = focus->second == PaneKeys[1];
    }
    if (!ReadChoice(values, "hidden", HiddenValues, read.hideHidden) ||
        !ReadChoice(values, "order", OrderValues, read.naturalOrder))
        return false;
    for (int i = 0; i < 2; i++) {
        std::string key = PaneKeys[i];
        // An absent key yields an empty text here, which stands for none kept.
        read.panes[i].directory = values[key + ".directory"];
        read.panes[i].entry = values[key + ".entry"];
    }
    state = read;
    return true;
}

bool ReadState(const std::string& folder, SavedState& state) {
    if (folder.empty())
        return false;
    std::string text;
    SlotFile file{folder + "/" + StateName};
    // A file as an older travok wrote it, whole under its name, reads too.
    if ((ReadSlotFile(file, text) != 0 && ReadSmallFile(file.path, text) != 0) ||
        text.size() > StateLimit)
        return false;
    return ParseState(text, state);
}

int WriteState(const std::string& folder, const SavedState& state) {
    if (folder.empty())
        return ENOENT;
    SlotFile file{folder + "/" + StateName};
    std::string before;
    ReadSlotFile(file, before);
    return WriteSlotFile(file, StateText(state)) == 0 ? 0 : errno;
}

int SaveState(const SavedState& state) {
    int error = WriteState(Folder, state);
    if (error != 0)
        printf("state not saved: %s\n", strerror(error));
    return error;
}

void SetStateFolder(const std::string& folder) {
    Folder = folder;
}

const std::string& StateFolder() {
    return Folder;
}
