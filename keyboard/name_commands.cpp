#include "keyboard/name_commands.h"

#include "dialogs/message.h"
#include "fs/kernel.h"
#include "fs/listing.h"
#include "fs/paths.h"
#include "keyboard/text_entry.h"
#include "screen/format.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

namespace {

constexpr int EntryWidth = 210;
constexpr int EntryHeight = 70;
constexpr int NameCapacity = 256;
constexpr int NameVisibleChars = 35;

std::string AskName(const char* title, const char* initialText) {
    std::string name;
    EditText(EntryWidth, EntryHeight, NameCapacity, NameVisibleChars, title, initialText, name);
    return name;
}

// An entry of the name exists, a dangling symbolic link included.
bool NameExists(const std::string& name) {
    struct stat st;
    return lstat(name.c_str(), &st) == 0;
}

void ShowExists(const std::string& name) {
    ShowError(Format(TextBufferSize, "\"%s\" already exists", name.c_str()).c_str());
}

// True when the typed name may be given to a new entry in the pane's
// directory, with path set to the two joined; otherwise shows why not. A
// pane whose directory is gone must not have the name land wherever the
// process stands now.
bool MayTake(const std::string& directory, const std::string& name, bool inPane,
             std::string& path) {
    if (!inPane) {
        ShowError("chdir() failed");
        return false;
    }
    if (!JoinPath(path, directory, name)) {
        ShowError("path too long");
        return false;
    }
    if (NameExists(path)) {
        ShowExists(name);
        return false;
    }
    return true;
}

// The name a typed text gives the new entry as the pane's directory lists
// it, or an empty text when the text puts it into another directory.
std::string ListedName(const std::string& typed, bool directory) {
    size_t first = typed.find_first_not_of('/');
    size_t last = typed.find_last_not_of('/');
    if (first == std::string::npos)
        return "";
    std::string name = typed.substr(first, last - first + 1);
    if (name.find('/') != std::string::npos || name == "." || name == "..")
        return "";
    return directory ? name + "/" : name;
}

void Tell(std::string* made, const std::string& name) {
    if (made)
        *made = name;
}

} // namespace

Relist MakeDirectory(const std::string& directory, std::string* made) {
    Tell(made, "");
    std::string name = AskName("create dir", "");
    bool inPane = chdir(directory.c_str()) == 0;
    std::string path;
    if (name.empty() || !MayTake(directory, name, inPane, path))
        return Relist::Nothing;
    if (mkdir(path.c_str(), 0755) == -1) {
        ShowError("mkdir() failed");
        return Relist::Nothing;
    }
    printf("mkdir: %s in %s\n", name.c_str(), directory.c_str());
    Tell(made, ListedName(name, true));
    return Relist::Focused;
}

Relist RenameSelected(const std::string& directory, const std::string& entry, std::string* made) {
    Tell(made, "");
    if (!MayActOn(entry))
        return Relist::Nothing;
    std::string old = EntryName(entry);

    std::string name = AskName("rename", old.c_str());
    bool inPane = chdir(directory.c_str()) == 0;
    std::string from, to;
    if (name.empty() || name == old || !MayTake(directory, name, inPane, to))
        return Relist::Nothing;
    if (!JoinPath(from, directory, old)) {
        ShowError("path too long");
        return Relist::Nothing;
    }
    printf("rename: %s to %s\n", old.c_str(), name.c_str());
    if (RenameWithoutReplacing(from.c_str(), to.c_str()) == 0) {
        // On FAT the new name is whole on the card only once the file system
        // is flushed.
        if (FlushRenameOf(to.c_str()) != 0)
            ShowUnconfirmed(to, "renamed", errno);
        Tell(made, ListedName(name, IsDirectoryEntry(entry)));
        return Relist::Focused;
    }
    if (errno == EEXIST || errno == ENOTEMPTY)
        ShowExists(name);
    else
        ShowError("rename() failed");
    return Relist::Nothing;
}
