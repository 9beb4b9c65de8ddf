#include "app/pane.h"

#include "screen/display.h"
#include "screen/row_cache.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

bool RedrawPending = false;

namespace {

constexpr int RowWidth = 155;

int RowY(int k) {
    return 3 + (k + 1) * (LineHeight + 1);
}

int ShownRows(const Pane& pane) {
    return std::min(pane.entryCount - 1, VisibleRows) + 1;
}

void DrawRow(const Pane& pane, int x, bool focused, int k) {
    SDL_Color background;
    if (k == pane.cursorRow)
        background = focused ? Red : Blue;
    else
        background = focused ? White : Grey;
    const std::string& name = pane.entries[pane.topIndex + k];
    DrawShaded(MainFont, name.c_str(), Black, background, x, RowY(k), RowWidth, LineHeight);
}

// A pane's directory can vanish under it: another command removed or renamed
// it, or moved a directory above it. The pane then falls back to the nearest
// directory above it that is still there, so that neither a listing nor a
// relative change of directory acts on whatever happens to be current.
// Returns true when the pane's own directory is still there.
bool KeepPaneInADirectory(Pane& pane) {
    struct stat st;
    bool kept = true;
    while (stat(pane.path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        kept = false;
        size_t slash = pane.path.find_last_of('/');
        if (slash == std::string::npos || pane.path == "/")
            break;
        pane.path.erase(slash == 0 ? 1 : slash);
    }
    return kept;
}

void ListPane(Pane& pane) {
    KeepPaneInADirectory(pane);
    int count = CountEntries(pane.path);
    ListDirectory(pane.path, pane.entries);
    // The directory may change between the two passes; show only what was listed.
    pane.entryCount = std::min(count, static_cast<int>(pane.entries.size()));
}

void ChangeDirectory(Pane& pane, const char* where) {
    if (KeepPaneInADirectory(pane)) {
        (void)!chdir(pane.path.c_str());
        (void)!chdir(where);
    } else {
        (void)!chdir(pane.path.c_str()); // already up, at what is left of it
    }
    pane.path = WorkingDirectory();
    printf("chdir: %s\n", pane.path.c_str());
    RefreshPane(pane);
}

} // namespace

std::string WorkingDirectory() {
    char cwd[PathMax];
    if (!getcwd(cwd, sizeof cwd)) {
        puts("error: pathname too long");
        exit(1);
    }
    return cwd;
}

void RefreshPane(Pane& pane) {
    ListPane(pane);
    pane.cursorRow = 0;
    pane.topIndex = 0;
    RedrawPending = true;
}

const std::string* SelectedEntry(const Pane& pane) {
    if (pane.entryCount <= 0)
        return nullptr;
    return &pane.entries[pane.topIndex + pane.cursorRow];
}

std::string SelectedName(const Pane& pane) {
    const std::string* entry = SelectedEntry(pane);
    return entry ? *entry : std::string();
}

void MoveDown(Pane& pane) {
    if (pane.cursorRow < VisibleRows) {
        if (pane.cursorRow < pane.entryCount - 1)
            pane.cursorRow++;
    } else if (pane.topIndex + VisibleRows + 1 < pane.entryCount) {
        pane.topIndex++;
    }
}

void MoveUp(Pane& pane) {
    if (pane.cursorRow > 0)
        pane.cursorRow--;
    else if (pane.topIndex > 0)
        pane.topIndex--;
}

void EnterSelected(Pane& pane) {
    const std::string* entry = SelectedEntry(pane);
    if (!entry || !IsDirectoryEntry(*entry))
        return;
    ChangeDirectory(pane, entry->c_str());
}

void GoToParent(Pane& pane) {
    ChangeDirectory(pane, "..");
}

void DrawPaneTitle(const Pane& pane, int x, bool focused) {
    DrawShaded(MainFont, pane.path.c_str(), Blue, focused ? White : Grey, x, 3);
}

void DrawPane(const Pane& pane, int x, bool focused) {
    DrawPaneTitle(pane, x, focused);
    for (int k = 0; k < ShownRows(pane); k++)
        DrawRow(pane, x, focused, k);
}

PanePicture PictureOf(const Pane& pane, bool focused) {
    PanePicture picture;
    picture.title = pane.path;
    picture.focused = focused;
    picture.cursorRow = pane.cursorRow;
    for (int k = 0; k < ShownRows(pane); k++)
        picture.rows.push_back(pane.entries[pane.topIndex + k]);
    return picture;
}

void RedrawChangedRows(const Pane& pane, int x, bool focused, PanePicture& shown,
                       std::vector<SDL_Rect>& updated) {
    int rows = ShownRows(pane);
    int drawn = static_cast<int>(shown.rows.size());
    shown.rows.resize(std::max(rows, drawn));
    int lastChanged = -2;
    for (int k = 0; k < std::max(rows, drawn); k++) {
        bool wanted = k < rows;
        const std::string* name = wanted ? &pane.entries[pane.topIndex + k] : nullptr;
        bool same = wanted == (k < drawn);
        if (same && wanted)
            same = shown.rows[k] == *name && (k == pane.cursorRow) == (k == shown.cursorRow) &&
                   focused == shown.focused;
        if (same)
            continue;
        SDL_Rect place = {static_cast<Sint16>(x), static_cast<Sint16>(RowY(k)), RowWidth,
                          static_cast<Uint16>(LineHeight)};
        SDL_FillRect(Screen, &place, SDL_MapRGB(Screen->format, Black.r, Black.g, Black.b));
        if (wanted) {
            DrawRow(pane, x, focused, k);
            shown.rows[k] = *name;
        }
        if (lastChanged == k - 1)
            updated.back().h = static_cast<Uint16>(RowY(k) + LineHeight - updated.back().y);
        else
            updated.push_back(place);
        lastChanged = k;
    }
    shown.rows.resize(rows);
    shown.cursorRow = pane.cursorRow;
    shown.focused = focused;
}
