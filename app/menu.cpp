/*
 * Offers a popup of chores for the panes, reads the choice from the buttons and carries it out.
 * MenuCommand ties this together: MenuItems builds the list from the focused pane, ChooseMenuItem
 * draws it over a saved screen and returns an index into that same list, and RunMenuItem acts on
 * the browser. Changes to the panes are only flagged through RedrawPending, here or in the pane
 * functions, and are not painted here.
 */
#include "app/menu.h"

#include "app/pane.h"
#include "dialogs/help.h"
#include "dialogs/popup.h"
#include "fileops/checksums.h"
#include "input/buttons.h"
#include "input/key_source.h"
#include "screen/display.h"
#include "screen/row_cache.h"

#include <algorithm>
#include <cstdio>

const char* const MenuTitle = "Menu";
const char* const MenuHelpText = "A: run   B: close   UP/DOWN: choose";

namespace {

// The popups' panel colour, under the items that are not selected.
const SDL_Color Panel = {230, 230, 230, 0};

constexpr int MinMenuWidth = 140;
constexpr int MaxMenuWidth = 300;

// Where the menu and its items lie on the screen.
struct MenuPlace {
    int x = 0, y = 0, width = 0, height = 0;
    int itemsTop = 0; // the first item's y
};

int ItemPitch() {
    return LineHeight + 1;
}

MenuPlace PlaceMenu(const std::vector<MenuItem>& items) {
    int widest = TextWidth(MainFont, MenuTitle);
    for (const MenuItem& item : items)
        widest = std::max(widest, TextWidth(MainFont, item.label.c_str()));
    MenuPlace place;
    // The 30 leaves room around the longest label, and the upper limit wins last: a widest text of
    // 100 gives 130, raised to 140, and one of 290 gives 320, cut to 300.
    place.width = std::min(std::max(widest + 30, MinMenuWidth), MaxMenuWidth);
    // Title band, one pitch per item, then a margin of 8. With a LineHeight of 12 and 7 items that
    // is 24 + 91 + 8 = 123.
    place.height = LineHeight + 12 + static_cast<int>(items.size()) * ItemPitch() + 8;
    place.x = CentredX(place.width);
    place.y = CentredY(place.height);
    place.itemsTop = place.y + LineHeight + 12;
    return place;
}

// Drawing and the partial screen update both take their rectangle from here, so a moved row must
// be changed in this one place.
SDL_Rect ItemBox(const MenuPlace& place, int k) {
    return Box(place.x + 10, place.itemsTop + k * ItemPitch(), place.width - 20, LineHeight);
}

// Item k on a band as wide as the menu's inside: white on red when selected.
void DrawItem(const MenuPlace& place, const MenuItem& item, int k, bool selected) {
    SDL_Rect box = ItemBox(place, k);
    SDL_Color paper = selected ? Red : Panel;
    SDL_FillRect(Screen, &box, SDL_MapRGB(Screen->format, paper.r, paper.g, paper.b));
    DrawShaded(MainFont, item.label.c_str(), selected ? White : Black, paper, box.x + 2, box.y,
               box.w - 2, box.h);
}

} // namespace

std::vector<MenuItem> MenuItems(const Browser& browser) {
    const Pane& pane = browser.panes[browser.focusedPane];
    std::vector<MenuItem> items;
    // A toggle's label says what choosing it will do, so it is the opposite of the pane's present
    // state.
    if (pane.view.hideHidden)
        items.push_back({MenuAction::ToggleHidden,
                         "Show hidden entries (" + std::to_string(pane.hiddenCount) + ")"});
    else
        items.push_back({MenuAction::ToggleHidden, "Hide hidden entries"});
    items.push_back({MenuAction::MarkAll, "Mark all"});
    const char* entry = SelectedEntry(pane);
    // An empty pane has no selected entry, and a directory or a name such as ".profile" has no
    // extension; the item is left out then.
    std::string extension = entry ? ExtensionOf(entry) : "";
    if (!extension.empty())
        items.push_back({MenuAction::MarkExtension, "Mark all ." + extension});
    items.push_back({MenuAction::ClearMarks, "Clear marks"});
    items.push_back({MenuAction::OtherPaneHere, "Other pane here"});
    items.push_back({MenuAction::Checksums, "Checksums"});
    bool natural = pane.view.order == ListOrder::Natural;
    items.push_back({MenuAction::ToggleOrder, natural ? "Byte order" : "Natural order"});
    return items;
}

void RunMenuItem(Browser& browser, MenuAction action) {
    Pane& pane = FocusedPane(browser);
    switch (action) {
    case MenuAction::ToggleHidden: {
        // Worked out once, before the loop: the focused pane is among those changed, so reading
        // its view inside the loop could give the two panes opposite settings.
        bool hide = !pane.view.hideHidden;
        for (Pane& each : browser.panes)
            SetHidden(each, hide);
        break;
    }
    case MenuAction::MarkAll:
        MarkAll(pane);
        break;
    case MenuAction::MarkExtension: {
        const char* entry = SelectedEntry(pane);
        std::string extension = entry ? ExtensionOf(entry) : "";
        // MarkAll takes an empty extension to mean no filter, so without this test everything
        // markable would be marked.
        if (!extension.empty())
            MarkAll(pane, extension);
        break;
    }
    case MenuAction::ClearMarks:
        if (pane.markCount > 0) {
            ClearMarks(pane);
            RedrawPending = true;
        }
        break;
    case MenuAction::OtherPaneHere: {
        Pane& other = OtherPane(browser);
        // The copy brings the listing, view and cursor along without reading the directory; its
        // marks are then dropped, while those of the focused pane stay.
        other = pane;
        ClearMarks(other);
        RedrawPending = true;
        printf("chdir: %s\n", other.path.c_str());
        break;
    }
    case MenuAction::Checksums:
        ChecksumCommand(pane.path, SelectedName(pane));
        break;
    case MenuAction::ToggleOrder: {
        ListOrder order =
            pane.view.order == ListOrder::Natural ? ListOrder::Bytes : ListOrder::Natural;
        for (Pane& each : browser.panes)
            SetOrder(each, order);
        break;
    }
    }
}

int ChooseMenuItem(const std::vector<MenuItem>& items) {
    if (items.empty())
        return -1;
    MenuPlace place = PlaceMenu(items);
    if (RefuseTooLarge(place.width, place.height))
        return -1;
    Surface saved = SaveScreen();
    HelpShown help(MenuHelpText); // the menu's own buttons, over the browser's
    DrawPopupFrame(place.x, place.y, place.width, place.height, MenuTitle);
    int selected = 0;
    for (int k = 0; k < static_cast<int>(items.size()); k++)
        DrawItem(place, items[k], k, k == selected);
    SDL_Flip(Screen);

    // Within one poll Down comes before Up, both before B, and B before A.
    int last = static_cast<int>(items.size()) - 1;
    int result;
    for (;;) {
        FrameDelay(10);
        PollButtons();
        SDL_PumpEvents();
        const int32_t* fired = ButtonState.fired;
        int was = selected;
        // Down and Up in one poll cancel out in mid-list (3, 4, 3) and nothing is redrawn, but on
        // the last item Down is stopped and Up still moves.
        if (fired[Down] && selected < last)
            selected++;
        if (fired[Up] && selected > 0)
            selected--;
        if (selected != was) {
            DrawItem(place, items[was], was, false);
            DrawItem(place, items[selected], selected, true);
            SDL_Rect changed[2] = {ItemBox(place, was), ItemBox(place, selected)};
            SDL_UpdateRects(Screen, 2, changed);
        }
        // A quit request counts as B, so no item runs on the way out.
        if (fired[B] || QuitRequested()) {
            result = -1;
            break;
        }
        if (fired[A]) {
            // The move above is already made, so Down and A in one poll choose the new row.
            result = selected;
            break;
        }
    }
    // Both ways out of the loop break to here rather than return, so the saved screen is put back
    // each time.
    RestoreScreen(std::move(saved));
    return result;
}

bool MenuCommand(Browser& browser) {
    std::vector<MenuItem> items = MenuItems(browser);
    int chosen = ChooseMenuItem(items);
    if (chosen < 0)
        return false;
    // The menu put back the help bar it opened over, drawn while Select was
    // held: a popup of the item shows over the bar of the buttons as they are.
    DrawHelpBar(browser.helpBar, ButtonState.fired[Select] != 0);
    RunMenuItem(browser, items[chosen].action);
    return true;
}
