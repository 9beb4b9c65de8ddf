#pragma once

#include "app/browser.h"

#include <string>
#include <vector>

// The menu of the card's chores, opened with Select and Left: each item acts
// on the focused pane, or on the listing of both.

enum class MenuAction {
    ToggleHidden,
    MarkAll,
    MarkExtension,
    ClearMarks,
    OtherPaneHere,
    Checksums,
    ToggleOrder
};

struct MenuItem {
    MenuAction action;
    std::string label;
};

// The items as the menu shows them now, in their order: the hidden-entries
// item names the focused pane's count while they are hidden, and "Mark all
// .EXT" is there only when the selected entry is a file with an extension.
std::vector<MenuItem> MenuItems(const Browser& browser);

// Runs one item.
void RunMenuItem(Browser& browser, MenuAction action);

// Shows the menu over the screen until A runs the selected item or B closes
// it; Up and Down move the selection, repeating, stopping at the first and
// the last item. Returns the index chosen, or -1 when the menu was closed
// (or is larger than the screen). The screen is put back as it was.
int ChooseMenuItem(const std::vector<MenuItem>& items);

// Select with Left: the menu, then the item chosen. Returns whether an item ran.
bool MenuCommand(Browser& browser);

extern const char* const MenuTitle;
extern const char* const MenuHelpText;
