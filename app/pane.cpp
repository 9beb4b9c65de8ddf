#include "app/pane.h"

#include "dialogs/message.h"
#include "fileops/commands.h"
#include "fs/listing.h"
#include "fs/paths.h"
#include "screen/display.h"
#include "screen/row_cache.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

bool RedrawPending = false;

namespace {

constexpr int RowWidth = 155;

// A marked row has a sign before its name and its own text colour: dark red
// on the white and grey rows, yellow on the red and blue cursor rows, each
// far from the black of the other rows on the same background.
const char* const MarkSign = "+ ";
const SDL_Color MarkInk = {176, 0, 0, 0};
const SDL_Color MarkOnCursor = {255, 255, 0, 0};

int RowY(int k) {
    return 3 + (k + 1) * (LineHeight + 1);
}

int ShownRows(const Pane& pane) {
    return std::min(pane.entryCount - 1, VisibleRows) + 1;
}

// The text of window row k: the mark's sign, if any, and the name.
std::string RowText(const Pane& pane, int k) {
    int index = pane.topIndex + k;
    std::string text = IsMarked(pane, index) ? MarkSign : "";
    return text + pane.entries[index];
}

void DrawRow(const Pane& pane, int x, bool focused, int k) {
    int index = pane.topIndex + k;
    RowLook look = LookOfRow(IsMarked(pane, index), k == pane.cursorRow, focused);
    DrawShaded(MainFont, RowText(pane, k).c_str(), look.ink, look.paper, x, RowY(k), RowWidth,
               LineHeight);
}

// A pane's directory can vanish under it: another command removed or renamed
// it, or moved a directory above it. The pane then falls back to the nearest
// directory above it that is still there. Returns that directory.
std::string NearestDirectory(std::string path) {
    struct stat st;
    while (stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        size_t slash = path.find_last_of('/');
        if (slash == std::string::npos || path == "/")
            break;
        path.erase(slash == 0 ? 1 : slash);
    }
    return path;
}

std::string ParentOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos || slash == 0)
        return "/";
    return path.substr(0, slash);
}

// The directory that a listed directory name leads to from the pane's path.
// The pane's path is absolute and free of links and of "." and "..", as is
// every directory listed in it, so the path is the one getcwd would give.
std::string Below(const std::string& path, const char* entry) {
    std::string name = EntryName(entry);
    if (name == "..")
        return ParentOf(path);
    return path == "/" ? "/" + name : path + "/" + name;
}

// Lists the directory; on success it becomes the pane's, with the cursor on
// the first entry. Otherwise the popup names it and the pane is unchanged.
int ShowDirectory(Pane& pane, const std::string& path) {
    EntryList list;
    int error = path.size() >= PathMax ? ENAMETOOLONG : ListDirectory(path, list);
    if (error != 0) {
        ShowPathFailure(path, error);
        return 0;
    }
    SetListing(pane, path, std::move(list));
    return 1;
}

void ChangeDirectory(Pane& pane, const std::string& target) {
    if (ShowDirectory(pane, target))
        printf("chdir: %s\n", pane.path.c_str());
}

} // namespace

void SetListing(Pane& pane, const std::string& path, EntryList list) {
    pane.path = path;
    pane.entries = std::move(list);
    pane.entryCount = static_cast<int>(pane.entries.size());
    pane.cursorRow = 0;
    pane.topIndex = 0;
    ClearMarks(pane);
    RedrawPending = true;
}

RowLook LookOfRow(bool marked, bool cursor, bool focused) {
    RowLook look;
    if (cursor)
        look.paper = focused ? Red : Blue;
    else
        look.paper = focused ? White : Grey;
    if (marked) {
        look.sign = MarkSign;
        look.ink = cursor ? MarkOnCursor : MarkInk;
    }
    return look;
}

std::string WorkingDirectory() {
    char cwd[PathMax];
    if (!getcwd(cwd, sizeof cwd)) {
        puts("error: pathname too long");
        exit(1);
    }
    return cwd;
}

int RefreshPane(Pane& pane) {
    return ShowDirectory(pane, NearestDirectory(pane.path));
}

const char* SelectedEntry(const Pane& pane) {
    if (pane.entryCount <= 0)
        return nullptr;
    return pane.entries[pane.topIndex + pane.cursorRow];
}

std::string SelectedName(const Pane& pane) {
    const char* entry = SelectedEntry(pane);
    return entry ? entry : std::string();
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

void PageDown(Pane& pane) {
    if (pane.entryCount <= 0)
        return;
    int page = VisibleRows + 1;
    int index = std::min(pane.topIndex + pane.cursorRow + page, pane.entryCount - 1);
    // As MoveDown scrolls: the window stays full once the list is longer than it.
    pane.topIndex = std::min(pane.topIndex + page, std::max(0, pane.entryCount - page));
    pane.cursorRow = index - pane.topIndex;
}

void PageUp(Pane& pane) {
    if (pane.entryCount <= 0)
        return;
    int page = VisibleRows + 1;
    int index = std::max(pane.topIndex + pane.cursorRow - page, 0);
    pane.topIndex = std::max(pane.topIndex - page, 0);
    pane.cursorRow = index - pane.topIndex;
}

void ToggleMark(Pane& pane) {
    const char* entry = SelectedEntry(pane);
    if (!entry || !MayActOn(entry))
        return;
    if (pane.marks.empty())
        pane.marks.resize(pane.entryCount);
    int index = pane.topIndex + pane.cursorRow;
    pane.marks[index] = !pane.marks[index];
    pane.markCount += pane.marks[index] ? 1 : -1;
    MoveDown(pane);
    RedrawPending = true;
}

bool IsMarked(const Pane& pane, int index) {
    return static_cast<size_t>(index) < pane.marks.size() && pane.marks[index];
}

std::vector<std::string> MarkedNames(const Pane& pane) {
    std::vector<std::string> names;
    for (int i = 0; i < pane.entryCount; i++)
        if (IsMarked(pane, i))
            names.push_back(pane.entries[i]);
    return names;
}

void ClearMarks(Pane& pane) {
    pane.marks.clear();
    pane.markCount = 0;
}

void EnterSelected(Pane& pane) {
    const char* entry = SelectedEntry(pane);
    if (!entry || !IsDirectoryEntry(entry))
        return;
    std::string here = NearestDirectory(pane.path);
    // Gone: the pane goes to what is left of it instead.
    ChangeDirectory(pane, here == pane.path ? Below(here, entry) : here);
}

void GoToParent(Pane& pane) {
    std::string here = NearestDirectory(pane.path);
    ChangeDirectory(pane, here == pane.path ? ParentOf(here) : here);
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
        picture.rows.push_back(RowText(pane, k));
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
        std::string name = wanted ? RowText(pane, k) : std::string();
        bool same = wanted == (k < drawn);
        if (same && wanted)
            same = shown.rows[k] == name && (k == pane.cursorRow) == (k == shown.cursorRow) &&
                   focused == shown.focused;
        if (same)
            continue;
        SDL_Rect place = {static_cast<Sint16>(x), static_cast<Sint16>(RowY(k)), RowWidth,
                          static_cast<Uint16>(LineHeight)};
        SDL_FillRect(Screen, &place, SDL_MapRGB(Screen->format, Black.r, Black.g, Black.b));
        if (wanted) {
            DrawRow(pane, x, focused, k);
            shown.rows[k] = name;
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
