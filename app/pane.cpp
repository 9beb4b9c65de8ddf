#include "app/pane.h"

#include "screen/display.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

bool RedrawPending = false;

namespace {

constexpr int RowWidth = 155;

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

void DrawPane(const Pane& pane, int x, bool focused) {
    BlitText(RenderShaded(MainFont, pane.path.c_str(), Blue, focused ? White : Grey), x, 3);
    int rows = std::min(pane.entryCount - 1, VisibleRows);
    for (int k = 0; k <= rows; k++) {
        SDL_Color background;
        if (k == pane.cursorRow)
            background = focused ? Red : Blue;
        else
            background = focused ? White : Grey;
        const std::string& name = pane.entries[pane.topIndex + k];
        BlitText(RenderShaded(MainFont, name.c_str(), Black, background), x,
                 3 + (k + 1) * (LineHeight + 1), RowWidth, LineHeight);
    }
}
