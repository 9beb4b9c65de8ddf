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
#include <cstring>
#include <string_view>
#include <unordered_set>

bool RedrawPending = false;

namespace {

constexpr int RowWidth = 155;

// A marked row has a sign before its name and its own text colour: dark red
// on the white and grey rows, yellow on the red and blue cursor rows, each
// far from the black of the other rows on the same background.
const char* const MarkSign = "+ ";
const SDL_Color MarkInk = {176, 0, 0, 0};
const SDL_Color MarkOnCursor = {255, 255, 0, 0};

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
    DrawShaded(MainFont, RowText(pane, k).c_str(), look.ink, look.paper, x, RowY(k),
               NameWidth(pane), LineHeight, Cut::KeepEnds);
}

void Fill(const SDL_Rect& place, SDL_Color colour) {
    SDL_Rect r = place;
    SDL_FillRect(Screen, &r, SDL_MapRGB(Screen->format, colour.r, colour.g, colour.b));
}

// The bar's column over the whole height of the rows, and the bar in it.
SDL_Rect BarColumn(int x) {
    return {static_cast<Sint16>(x + RowWidth - PositionBarWidth), static_cast<Sint16>(RowY(0)),
            PositionBarWidth, static_cast<Uint16>(RowY(VisibleRows) + LineHeight - RowY(0))};
}

void DrawBar(const Pane& pane, int x, bool focused) {
    Bar bar = BarOf(pane);
    if (bar.length == 0)
        return;
    SDL_Rect place = BarColumn(x);
    place.y = static_cast<Sint16>(place.y + bar.place);
    place.h = static_cast<Uint16>(bar.length);
    Fill(place, focused ? White : Grey);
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
    int error = path.size() >= PathMax ? ENAMETOOLONG : ListDirectory(path, list, pane.view.order);
    if (error != 0) {
        ShowPathFailure(path, error);
        return 0;
    }
    SetListing(pane, path, std::move(list));
    return 1;
}

int ChangeDirectory(Pane& pane, const std::string& target) {
    if (!ShowDirectory(pane, target))
        return 0;
    printf("chdir: %s\n", pane.path.c_str());
    return 1;
}

// The index in the new listing of the first entry after index in the old
// one that is listed still; -1 when none is. Where entries were only taken
// away, the new listing is the old one's subsequence, found in one walk of
// both; otherwise every later old entry is looked up among the new ones.
int FirstFollower(const EntryList& old, int index, const Pane& pane) {
    size_t at = 0;
    bool subsequence = true;
    for (size_t j = 0; j < pane.entries.size() && subsequence; j++, at++) {
        while (at < old.size() && strcmp(old[at], pane.entries[j]) != 0)
            at++;
        subsequence = at < old.size(); // or an entry that was not listed before
        if (subsequence && at > static_cast<size_t>(index))
            return static_cast<int>(j);
    }
    if (subsequence)
        return -1; // all that was listed after it is gone
    std::unordered_set<std::string_view> listed;
    listed.reserve(pane.entries.size());
    for (size_t i = 0; i < pane.entries.size(); i++)
        listed.insert(pane.entries[i]);
    for (size_t i = static_cast<size_t>(index) + 1; i < old.size(); i++)
        if (listed.count(old[i]))
            return FindEntry(pane, old[i]);
    return -1;
}

// Takes out of the list the entries the view leaves out; returns how many.
int ApplyView(const ListView& view, EntryList& list) {
    if (!view.hideHidden)
        return 0;
    size_t kept = 0;
    for (size_t i = 0; i < list.offsets.size(); i++)
        if (!IsHiddenEntry(list[i]))
            list.offsets[kept++] = list.offsets[i];
    int hidden = static_cast<int>(list.offsets.size() - kept);
    list.offsets.resize(kept);
    return hidden;
}

int SelectedIndex(const Pane& pane) {
    return pane.topIndex + pane.cursorRow;
}

void SetMark(Pane& pane, int index) {
    if (pane.marks.empty())
        pane.marks.resize(pane.entryCount);
    if (!pane.marks[index]) {
        pane.marks[index] = true;
        pane.markCount++;
    }
}

char FoldedAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualFolded(const std::string& a, const std::string& b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); i++)
        if (FoldedAscii(a[i]) != FoldedAscii(b[i]))
            return false;
    return true;
}

// Takes the hidden entries and their marks out of the listing.
void HideListed(Pane& pane) {
    int selected = SelectedIndex(pane);
    std::vector<uint32_t> offsets;
    std::vector<bool> marks;
    int place = -1;
    for (int i = 0; i < pane.entryCount; i++) {
        if (IsHiddenEntry(pane.entries[i]))
            continue;
        if (i >= selected && place < 0)
            place = static_cast<int>(offsets.size());
        offsets.push_back(pane.entries.offsets[i]);
        marks.push_back(IsMarked(pane, i));
    }
    pane.hiddenCount += pane.entryCount - static_cast<int>(offsets.size());
    pane.entries.offsets = std::move(offsets);
    pane.entryCount = static_cast<int>(pane.entries.size());
    pane.markCount = static_cast<int>(std::count(marks.begin(), marks.end(), true));
    pane.marks = pane.markCount > 0 ? std::move(marks) : std::vector<bool>();
    KeepRow(pane, place >= 0 ? place : pane.entryCount - 1);
}

// Lists the pane's directory again in its view, keeping the marks by name
// and the selected entry (RelistPane) on its row. Returns 1 when it was
// listed, 0 when not.
int RelistKeeping(Pane& pane) {
    int row = pane.cursorRow;
    std::vector<std::string> marked = MarkedNames(pane);
    std::string before = pane.path;
    if (!RelistPane(pane, Keep::Index))
        return 0;
    if (pane.path != before)
        return 1; // gone: the pane shows what is left of it, from the top
    std::unordered_set<std::string_view> names(marked.begin(), marked.end());
    for (int i = 0; i < pane.entryCount && !names.empty(); i++)
        if (names.count(pane.entries[i]))
            SetMark(pane, i);
    int selected = SelectedIndex(pane);
    pane.cursorRow = row;
    KeepRow(pane, selected);
    return 1;
}

} // namespace

bool IsHiddenEntry(const char* entry) {
    return entry[0] == '.' && strcmp(entry, "../") != 0;
}

void SetHidden(Pane& pane, bool hide) {
    if (pane.view.hideHidden == hide)
        return;
    pane.view.hideHidden = hide;
    if (hide) {
        HideListed(pane);
    } else if (!RelistKeeping(pane)) {
        pane.view.hideHidden = true; // the pane still shows the listing without them
        return;
    }
    RedrawPending = true;
}

void SetOrder(Pane& pane, ListOrder order) {
    if (pane.view.order == order)
        return;
    pane.view.order = order;
    // The new order as indices of the old one: the marks go with their entries.
    std::vector<int> sorted(pane.entryCount);
    for (int i = 0; i < pane.entryCount; i++)
        sorted[i] = i;
    const EntryList& entries = pane.entries;
    std::sort(sorted.begin(), sorted.end(), [&](int a, int b) {
        bool directoryA = IsDirectoryEntry(entries[a]), directoryB = IsDirectoryEntry(entries[b]);
        if (directoryA != directoryB)
            return directoryA;
        if (order == ListOrder::Natural)
            return CompareNatural(entries[a], entries[b]) < 0;
        return strcmp(entries[a], entries[b]) < 0;
    });
    int selected = SelectedIndex(pane), place = 0;
    std::vector<uint32_t> offsets(pane.entryCount);
    std::vector<bool> marks(pane.marks.empty() ? 0 : pane.entryCount);
    for (int k = 0; k < pane.entryCount; k++) {
        offsets[k] = pane.entries.offsets[sorted[k]];
        if (!marks.empty())
            marks[k] = pane.marks[sorted[k]];
        if (sorted[k] == selected)
            place = k;
    }
    pane.entries.offsets = std::move(offsets);
    pane.marks = std::move(marks);
    KeepRow(pane, place);
    RedrawPending = true;
}

void KeepRow(Pane& pane, int index) {
    if (index < 0 || index >= pane.entryCount) {
        pane.cursorRow = pane.topIndex = 0;
        return;
    }
    int row = std::min(std::max(pane.cursorRow, 0), VisibleRows);
    int last = std::max(0, pane.entryCount - (VisibleRows + 1));
    pane.topIndex = std::max(0, std::min(index - row, last));
    pane.cursorRow = index - pane.topIndex;
}

int MarkAll(Pane& pane, const std::string& extension) {
    int before = pane.markCount;
    for (int i = 0; i < pane.entryCount; i++) {
        const char* entry = pane.entries[i];
        if (!MayActOn(entry))
            continue;
        if (!extension.empty() &&
            (IsDirectoryEntry(entry) || !EqualFolded(ExtensionOf(entry), extension)))
            continue;
        SetMark(pane, i);
    }
    if (pane.markCount != before)
        RedrawPending = true;
    return pane.markCount - before;
}

std::string ExtensionOf(const char* entry) {
    if (IsDirectoryEntry(entry))
        return "";
    const char* dot = strrchr(entry, '.');
    if (!dot || dot == entry || dot[1] == '\0')
        return "";
    return dot + 1;
}

std::string TitleTail(const Pane& pane) {
    return pane.markCount > 0 ? " [" + std::to_string(pane.markCount) + "]" : "";
}

std::string PaneTitle(const Pane& pane) {
    return pane.path + TitleTail(pane);
}

void SetListing(Pane& pane, const std::string& path, EntryList list) {
    pane.hiddenCount = ApplyView(pane.view, list);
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

int RelistPane(Pane& pane, Keep keep) {
    std::string path = pane.path;
    int index = pane.topIndex + pane.cursorRow;
    int top = pane.topIndex;
    std::string name = SelectedName(pane);
    // Only a follower is looked for in the old listing.
    EntryList old;
    if (keep == Keep::Follower)
        old = pane.entries;
    if (!RefreshPane(pane))
        return 0;
    if (pane.path != path || pane.entryCount == 0)
        return 1;
    pane.topIndex = top;
    int found = FindEntry(pane, name);
    if (found < 0 && keep == Keep::Follower && !name.empty())
        found = FirstFollower(old, index, pane);
    ShowEntry(pane, found >= 0 ? found : std::min(index, pane.entryCount - 1));
    return 1;
}

int FindEntry(const Pane& pane, const std::string& name) {
    for (int i = 0; i < pane.entryCount; i++)
        if (name == pane.entries[i])
            return i;
    return -1;
}

bool PlaceNamed(Pane& pane, const std::string& name) {
    int index = name.empty() ? -1 : FindEntry(pane, name);
    PlaceEntry(pane, index);
    return index >= 0;
}

void ShowEntry(Pane& pane, int index) {
    if (index < 0 || index >= pane.entryCount)
        return;
    int rows = VisibleRows + 1;
    int top = std::min(pane.topIndex, std::max(0, pane.entryCount - rows));
    if (index < top)
        top = index;
    else if (index > top + VisibleRows)
        top = index - VisibleRows;
    pane.topIndex = std::max(top, 0);
    pane.cursorRow = index - pane.topIndex;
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

void PlaceEntry(Pane& pane, int index) {
    if (index < 0 || index >= pane.entryCount)
        return;
    pane.topIndex = std::min(index, std::max(0, pane.entryCount - (VisibleRows + 1)));
    pane.cursorRow = index - pane.topIndex;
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
    int index = SelectedIndex(pane);
    if (IsMarked(pane, index)) {
        pane.marks[index] = false;
        pane.markCount--;
    } else {
        SetMark(pane, index);
    }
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
    if (EntryName(entry) == "..") {
        GoToParent(pane);
        return;
    }
    std::string here = NearestDirectory(pane.path);
    // Gone: the pane goes to what is left of it instead.
    ChangeDirectory(pane, here == pane.path ? Below(here, entry) : here);
}

void GoToParent(Pane& pane) {
    std::string here = NearestDirectory(pane.path);
    if (here != pane.path) {
        ChangeDirectory(pane, here); // gone: to what is left of it
    } else if (here == "/") {
        if (RelistPane(pane, Keep::Index))
            printf("chdir: %s\n", pane.path.c_str());
    } else if (ChangeDirectory(pane, ParentOf(here))) {
        PlaceNamed(pane, here.substr(here.find_last_of('/') + 1) + "/");
    }
}

int RowY(int k) {
    return 3 + (k + 1) * (LineHeight + 1);
}

int NameWidth(const Pane& pane) {
    return BarOf(pane).length > 0 ? RowWidth - PositionBarWidth - 1 : RowWidth;
}

Bar BarOf(const Pane& pane) {
    Bar bar;
    int rows = VisibleRows + 1;
    if (pane.entryCount <= rows)
        return bar;
    int height = RowY(VisibleRows) + LineHeight - RowY(0);
    long long window = static_cast<long long>(height) * rows; // times rows ÷ entries
    bar.length = std::max(4, static_cast<int>(window / pane.entryCount));
    bar.place = static_cast<int>(window * pane.topIndex / rows / pane.entryCount);
    // The last window's bar ends with the rows, where truncation or the
    // least length would leave it short of them or past them.
    if (bar.place + bar.length > height || pane.topIndex + rows >= pane.entryCount)
        bar.place = height - bar.length;
    return bar;
}

void DrawPaneTitle(const Pane& pane, int x, bool focused) {
    DrawShaded(MainFont, pane.path.c_str(), Blue, focused ? White : Grey, x, 3, RowWidth,
               LineHeight, Cut::KeepEnd, TitleTail(pane).c_str());
}

void DrawPane(const Pane& pane, int x, bool focused) {
    DrawPaneTitle(pane, x, focused);
    for (int k = 0; k < ShownRows(pane); k++)
        DrawRow(pane, x, focused, k);
    DrawBar(pane, x, focused);
}

PanePicture PictureOf(const Pane& pane, bool focused) {
    PanePicture picture;
    picture.title = PaneTitle(pane);
    picture.focused = focused;
    picture.cursorRow = pane.cursorRow;
    for (int k = 0; k < ShownRows(pane); k++)
        picture.rows.push_back(RowText(pane, k));
    picture.nameWidth = NameWidth(pane);
    picture.bar = BarOf(pane);
    return picture;
}

void ForgetRows(PanePicture& shown, int y, int height) {
    for (int k = 0; k < static_cast<int>(shown.rows.size()); k++)
        if (RowY(k) < y + height && y < RowY(k) + LineHeight)
            shown.rows[k].clear(); // no row shows an empty text
}

void RedrawChangedRows(const Pane& pane, int x, bool focused, PanePicture& shown,
                       std::vector<SDL_Rect>& updated) {
    int rows = ShownRows(pane);
    int width = NameWidth(pane);
    Bar bar = BarOf(pane);
    if (width != shown.nameWidth) {
        // The bar came or went: every row is cut anew, over the bar's column too.
        SDL_Rect all = BarColumn(x);
        all.x = static_cast<Sint16>(x);
        all.w = RowWidth;
        Fill(all, Black);
        updated.push_back(all);
        shown.rows.assign(shown.rows.size(), std::string());
        shown.bar = Bar();
    }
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
        SDL_Rect place = {static_cast<Sint16>(x), static_cast<Sint16>(RowY(k)),
                          static_cast<Uint16>(width), static_cast<Uint16>(LineHeight)};
        Fill(place, Black);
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
    if (bar != shown.bar || (bar.length > 0 && focused != shown.focused)) {
        SDL_Rect column = BarColumn(x);
        Fill(column, Black);
        DrawBar(pane, x, focused);
        updated.push_back(column);
    }
    shown.rows.resize(rows);
    shown.cursorRow = pane.cursorRow;
    shown.focused = focused;
    shown.nameWidth = width;
    shown.bar = bar;
}
