#include "fileops/commands.h"

#include "app/format.h"
#include "dialogs/message.h"
#include "fileops/copy.h"
#include "fileops/delete.h"
#include "fileops/move.h"

#include <cstdio>

namespace {

constexpr int QuestionWidth = 150;
constexpr int QuestionHeight = 100;

// The selected entry's name, or false when the commands must leave it alone.
// A copy, since the refresh replaces the listing.
bool TakeSelected(const Pane& pane, std::string& name) {
    const std::string* entry = SelectedEntry(pane);
    if (!entry || entry->empty() || entry->compare(0, 2, "..") == 0)
        return false;
    name = *entry;
    return true;
}

} // namespace

void DeleteCommand(Browser& browser) {
    Pane& focused = FocusedPane(browser);
    std::string name;
    if (!TakeSelected(focused, name))
        return;
    std::string question = Format(TextBufferSize, "delete \"%s\"  Ok?", name.c_str());
    if (!AskConfirm(QuestionWidth, QuestionHeight, question.c_str()))
        return;
    DeleteEntry(focused.path, name);
    printf("delete: %s\n", name.c_str());
    RefreshPane(focused);
}

void CopyCommand(Browser& browser) {
    Pane& focused = FocusedPane(browser);
    Pane& other = OtherPane(browser);
    std::string name;
    if (!TakeSelected(focused, name) || focused.path == other.path)
        return;
    printf("copy: %s from %s to %s\n", name.c_str(), focused.path.c_str(), other.path.c_str());
    CopyEntry(other.path, focused.path, name);
    RefreshPane(other);
}

void MoveCommand(Browser& browser) {
    Pane& focused = FocusedPane(browser);
    Pane& other = OtherPane(browser);
    std::string name;
    if (!TakeSelected(focused, name) || focused.path == other.path)
        return;
    printf("move: %s from %s to %s\n", name.c_str(), focused.path.c_str(), other.path.c_str());
    MoveEntry(other.path, focused.path, name);
    RefreshPane(other);
    RefreshPane(focused);
}
