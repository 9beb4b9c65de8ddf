#pragma once

#include "fs/listing.h"
#include "screen/display.h"

#include <SDL.h>

#include <string>
#include <vector>

// What a pane lists of its directory: everything, or all but the names that
// begin with "." ("../" stays); and in which order. The browser gives both
// panes the same.
struct ListView {
    bool hideHidden = false;
    ListOrder order = ListOrder::Bytes;
};

// One column of the browser. Only the browser knows panes: the commands get
// a pane's directory and its selected entry's name.
struct Pane {
    std::string path;   // absolute, as getcwd gave it
    int entryCount = 0; // the number of entries listed
    int cursorRow = 0;  // 0 to VisibleRows
    int topIndex = 0;   // index of the entry in the window's first row
    EntryList entries;
    // The marks by entry index: empty until the first mark, and dropped
    // whenever the pane is listed, so that none carries into another listing.
    std::vector<bool> marks;
    int markCount = 0;
    ListView view;
    int hiddenCount = 0; // entries the view leaves out of the listing
};

// Set when the end of the frame must clear the screen and draw both panes.
extern bool RedrawPending;

// getcwd as a pane path, for the start: a path of PathMax characters or more
// is fatal.
std::string WorkingDirectory();

// Makes the listed directory the pane's, as its view shows it, with the
// cursor on the first entry and no marks, and asks for a redraw.
void SetListing(Pane& pane, const std::string& path, EntryList list);

// True for the names a view that hides hidden entries leaves out.
bool IsHiddenEntry(const char* entry);

// Hides or shows the hidden entries. Hiding takes the hidden entries out of
// the listing with their marks; showing lists the directory again, the marks
// kept by name. The selected entry stays selected, or the nearest one below
// it when it is hidden (above it when none is below), on the cursor's row
// where the list allows. A directory that cannot be listed again is named in
// an "Error" popup and the pane keeps what it showed.
void SetHidden(Pane& pane, bool hide);

// Sorts the listing again in the order, the marks kept and the selected
// entry selected, on the cursor's row where the list allows.
void SetOrder(Pane& pane, ListOrder order);

// Selects the entry at index, keeping the cursor's row where the list allows.
void KeepRow(Pane& pane, int index);

// Lists the pane's directory again with the cursor on the first entry; a
// directory that is gone gives way to the nearest one above it. A directory
// that cannot be listed is named in an "Error" popup with the reason, and
// the pane keeps what it showed. Returns 1 when it was listed, 0 when not.
int RefreshPane(Pane& pane);

// Where the cursor goes when a pane's directory is listed again and the
// entry it was on is no longer listed: at the same index (Index), or on the
// first entry that followed it in the old listing and still is listed
// (Follower), as after a delete; either way on the last entry when there is
// none so far down.
enum class Keep { Index, Follower };

// Lists the pane's directory again, as RefreshPane does, but keeps the
// selected entry selected where it is still listed, otherwise goes by keep;
// the window moves only as far as it must to show the cursor and to stay
// full. A directory that is gone gives way to the nearest one above it, with
// the cursor on its first entry. Returns 1 when it was listed, 0 when not.
int RelistPane(Pane& pane, Keep keep);

// The index of the listed entry of that name, or -1.
int FindEntry(const Pane& pane, const std::string& name);

// Places the entry of that name (PlaceEntry) when it is listed; returns
// whether it is.
bool PlaceNamed(Pane& pane, const std::string& name);

// Selects the entry at index, moving the window from where it stands only
// as far as it must to show it and to stay full.
void ShowEntry(Pane& pane, int index);

// The entry under the cursor, or null when the pane has no entries.
const char* SelectedEntry(const Pane& pane);

// The selected entry's name as listed, or an empty text when there is none.
std::string SelectedName(const Pane& pane);

// Selects the entry at index and shows it on the window's top row, unless
// the list's end is nearer: then the window shows the last rows, the entry
// on its row among them.
void PlaceEntry(Pane& pane, int index);

void MoveDown(Pane& pane);
void MoveUp(Pane& pane);

// One window of rows (VisibleRows + 1) down or up, the cursor keeping its row
// where the list allows, stopping at the last or the first entry.
void PageDown(Pane& pane);
void PageUp(Pane& pane);

// Enter the selected directory or the parent. A directory that cannot be
// listed, or whose path would be PathMax characters or more, is named in an
// "Error" popup with the reason, and the pane stays as it was. Entering a
// directory puts the cursor on its first entry; going to the parent (B, or A
// on "../") places the directory just left; in "/" the cursor stays.
void EnterSelected(Pane& pane);
void GoToParent(Pane& pane);

// Start without Select: marks the selected entry, or takes its mark away,
// and moves the cursor one row down. A name the commands refuse (one that
// begins with "..") is not marked and the cursor stays.
void ToggleMark(Pane& pane);
bool IsMarked(const Pane& pane, int index);
// The names of the marked entries as listed, in the pane's order.
std::vector<std::string> MarkedNames(const Pane& pane);
void ClearMarks(Pane& pane);
// Marks every entry that can be marked; with an extension, only the files
// whose names end in "." and it, ASCII case folded. Returns how many marks
// it added.
int MarkAll(Pane& pane, const std::string& extension = "");

// The extension of a file's name as it appears, without its dot: what
// follows the last dot, when that dot is not the name's first byte and
// something follows it. Empty for a directory and a name without one.
std::string ExtensionOf(const char* entry);

// The end of the pane's title: " [N]" while N of its entries are marked,
// kept whole when the path is cut; and the whole title.
std::string TitleTail(const Pane& pane);
std::string PaneTitle(const Pane& pane);

// How one entry row is drawn: the sign before its name, its text colour and
// its background, by its mark, the cursor and the pane's focus.
struct RowLook {
    const char* sign = "";
    SDL_Color ink = Black;
    SDL_Color paper = White;
};
RowLook LookOfRow(bool marked, bool cursor, bool focused);

// The top of window row k.
int RowY(int k);

// The room for a row's text: the rows' width, less the bar's 4 pixels when
// the pane has one.
int NameWidth(const Pane& pane);

// Where the list stands, when the pane holds more entries than rows: a bar
// at the right edge of the rows, its length the rows' height times rows ÷
// entries (at least 4 pixels), its place from the rows' top that times
// topIndex ÷ rows, kept within the rows. A length of 0: no bar.
struct Bar {
    int place = 0, length = 0;
    bool operator==(const Bar& o) const { return place == o.place && length == o.length; }
    bool operator!=(const Bar& o) const { return !(*this == o); }
};
Bar BarOf(const Pane& pane);
constexpr int PositionBarWidth = 3;

// Draws the pane's path and its visible rows at x.
void DrawPane(const Pane& pane, int x, bool focused);

// The pane's title, its path, at (x, 3); a path wider than the pane shows
// "…" and its end, so that the current folder's name is seen.
void DrawPaneTitle(const Pane& pane, int x, bool focused);

// What a pane shows on the screen, as it was last drawn.
struct PanePicture {
    std::string title;
    bool focused = false;
    int cursorRow = -1;
    std::vector<std::string> rows; // the texts of the rows shown, from the top
    int nameWidth = 0;
    Bar bar;
};

// Makes the picture forget the rows that touch the band of the screen from
// y to y + height, so that the next RedrawChangedRows draws them again.
void ForgetRows(PanePicture& shown, int y, int height);

// What DrawPane draws of the pane.
PanePicture PictureOf(const Pane& pane, bool focused);

// Draws, each on its cleared place, the rows of the pane at x that differ
// from the picture, and the bar when it moved, and adds their rectangles to
// `updated` (rows next to each other as one); the picture then shows the
// pane's rows. The title is the caller's.
void RedrawChangedRows(const Pane& pane, int x, bool focused, PanePicture& shown,
                       std::vector<SDL_Rect>& updated);
