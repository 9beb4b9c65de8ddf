// Instruction counts of the browser's frames, taken by callgrind: each part
// runs with collection switched on only around what it measures and ends in a
// dump named after it, which bench/frames.sh reads. Every part has a floor
// measured the same way in the same process: the same pictures blitted from
// surfaces kept ready in the screen's format, with no text rendered.
//
//   bench_frames --make-dir DIR      makes DIR with the names the panes show
//   bench_frames FONT SIZE DIR       runs every part in DIR, fonts at SIZE
//
// Runs under SDL's dummy video driver, where an update of the screen costs
// nothing: the figures are the program's own work.

#include "app/browser.h"
#include "dialogs/message.h"
#include "input/buttons.h"
#include "input/key_source.h"
#include "screen/display.h"

#include <SDL.h>
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>
#include <valgrind/callgrind.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Typical names of 12 to 19 bytes: 20 directories and 60 files.
std::vector<std::string> Directories() {
    const char* words[] = {"Music", "Photos", "Backup", "Games", "Notes"};
    std::vector<std::string> names;
    for (int i = 0; i < 20; i++)
        names.push_back(std::string(words[i % 5]) + "_20" + std::to_string(10 + i) + "_set" +
                        std::to_string(i % 7));
    return names;
}
std::vector<std::string> Files() {
    const char* words[] = {"holiday", "report", "track", "scan", "invoice", "letter"};
    const char* kinds[] = {".jpg", ".txt", ".mp3", ".pdf", ".png"};
    std::vector<std::string> names;
    for (int i = 0; i < 60; i++)
        names.push_back(std::string(words[i % 6]) + "_" + std::to_string(1000 + i * 37) +
                        (i % 3 ? "_a" : "_final") + kinds[i % 5]);
    return names;
}

// The listing the panes show: "../" and the directories with their slash,
// then the files, each group in byte order.
std::vector<std::string> Listing() {
    std::vector<std::string> dirs = {"../"};
    for (const std::string& d : Directories())
        dirs.push_back(d + "/");
    std::vector<std::string> files = Files();
    std::sort(dirs.begin(), dirs.end());
    std::sort(files.begin(), files.end());
    dirs.insert(dirs.end(), files.begin(), files.end());
    return dirs;
}

int MakeDir(const char* dir) {
    mkdir(dir, 0755);
    for (const std::string& d : Directories())
        mkdir((std::string(dir) + "/" + d).c_str(), 0755);
    for (const std::string& f : Files())
        if (FILE* file = fopen((std::string(dir) + "/" + f).c_str(), "w"))
            fclose(file);
    return 0;
}

// The buttons as the bench holds them; polls take no time.
Uint8 Keys[SDLK_LAST];
const Uint8* HeldKeys() {
    return Keys;
}
void NoDelay(Uint32) {}
void Hold(Button b, bool down) {
    Keys[ButtonKeys[b]] = down;
}

void Collect(void (*part)(void*), void* data) {
    CALLGRIND_TOGGLE_COLLECT;
    part(data);
    CALLGRIND_TOGGLE_COLLECT;
}
template <typename F> void Collect(F&& f) {
    Collect([](void* data) { (*static_cast<F*>(data))(); }, &f);
}
void Dump(const char* name, int times) {
    char text[64];
    snprintf(text, sizeof text, "%s/%d", name, times);
    CALLGRIND_DUMP_STATS_AT(text);
}

// At the first flip after Arm, collection stops: the opening of a popup is
// measured up to the flip that shows it.
bool StopAtFlip = false;
SDL_Surface* FlipPicture = nullptr; // when set, the first flip copies Screen here

SDL_Surface* Ready(TTF_Font* font, const std::string& text, SDL_Color fg, SDL_Color bg) {
    Surface rendered = RenderShaded(font, text.c_str(), fg, bg);
    return rendered ? SDL_ConvertSurface(rendered.get(), Screen->format, 0) : nullptr;
}

void BlitReady(SDL_Surface* s, int x, int y, int width, int height) {
    if (!s)
        return;
    SDL_Rect from = {0, 0, static_cast<Uint16>(width), static_cast<Uint16>(height)};
    SDL_Rect to = {static_cast<Sint16>(x), static_cast<Sint16>(y), 0, 0};
    SDL_UpperBlit(s, &from, Screen, &to);
}

void FillBlack(int x, int y, int width, int height) {
    SDL_Rect r = {static_cast<Sint16>(x), static_cast<Sint16>(y), static_cast<Uint16>(width),
                  static_cast<Uint16>(height)};
    SDL_FillRect(Screen, &r, SDL_MapRGB(Screen->format, 0, 0, 0));
}

int RowY(int k) {
    return 3 + (k + 1) * (LineHeight + 1);
}

// The rows of one pane kept ready: each entry in its plain and cursor colours.
struct ReadyPane {
    std::vector<SDL_Surface*> plain, cursor;
};
ReadyPane MakeReady(const std::vector<std::string>& listing, bool focused) {
    ReadyPane ready;
    for (const std::string& name : listing) {
        ready.plain.push_back(Ready(MainFont, name, Black, focused ? White : Grey));
        ready.cursor.push_back(Ready(MainFont, name, Black, focused ? Red : Blue));
    }
    return ready;
}

// The floor of drawing a pane's row k: its place cleared and the kept row blitted.
void FloorRow(const ReadyPane& ready, int x, int top, int cursor, int k) {
    FillBlack(x, RowY(k), 155, LineHeight);
    const auto& rows = k == cursor ? ready.cursor : ready.plain;
    BlitReady(rows[top + k], x, RowY(k), 155, LineHeight);
}

int Run(const char* font, int size, const char* dir) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    FontPath = font;
    FontSize = size;
    if (!InitGraphics() || chdir(dir) != 0)
        return 1;
    SetInputHooks({HeldKeys, NoDelay, SDL_GetTicks});
    const std::vector<std::string> listing = Listing();
    const int shownRows = std::min(static_cast<int>(listing.size()) - 1, VisibleRows) + 1;

    Browser browser;
    StartBrowser(browser);
    ShowFrame(browser, true);
    for (int i = 0; i < 3; i++)
        RunFrame(browser);

    // An idle frame.
    const int idleFrames = 100;
    Collect([&] {
        for (int i = 0; i < idleFrames; i++)
            RunFrame(browser);
    });
    Dump("idle", idleFrames);
    Collect([&] {
        for (int i = 0; i < idleFrames; i++) {
            SDL_Event event;
            SDL_PollEvent(&event);
            const Uint8* keys = SDL_GetKeyState(nullptr);
            volatile int held = 0;
            for (SDLKey key : ButtonKeys)
                held = held + keys[key];
        }
    });
    Dump("idle_floor", idleFrames);

    // A full redraw of both panes, the help bar and a flip.
    const int redraws = 10;
    Collect([&] {
        for (int i = 0; i < redraws; i++) {
            RedrawPending = true;
            ShowFrame(browser, true);
        }
    });
    Dump("full", redraws);
    ReadyPane readyLeft = MakeReady(listing, true), readyRight = MakeReady(listing, false);
    std::string path = browser.panes[0].path;
    SDL_Surface* titles[2] = {Ready(MainFont, path, Blue, White),
                              Ready(MainFont, path, Blue, Grey)};
    SDL_Surface* help = Ready(SmallFont, HelpText, Black, White);
    Collect([&] {
        for (int i = 0; i < redraws; i++) {
            FillBlack(0, 0, ScreenWidth, ScreenHeight);
            const ReadyPane* ready[2] = {&readyLeft, &readyRight};
            for (int p = 0; p < 2; p++) {
                int x = p == 0 ? 2 : 163;
                BlitReady(titles[p], x, 3, titles[p]->w, titles[p]->h);
                for (int k = 0; k < shownRows; k++)
                    BlitReady((k == 0 ? ready[p]->cursor : ready[p]->plain)[k], x, RowY(k), 155,
                              LineHeight);
            }
            BlitReady(help, 2, 230, help->w, help->h);
            SDL_Flip(Screen);
        }
    });
    Dump("full_floor", redraws);

    // A cursor step: one press of Down, away from the window's edges.
    const int steps = 10;
    for (int i = 0; i < 2; i++) {
        Hold(Down, true);
        RunFrame(browser);
        Hold(Down, false);
        RunFrame(browser);
    }
    int firstRow = browser.panes[0].cursorRow;
    for (int i = 0; i < steps; i++) {
        Hold(Down, true);
        Collect([&] { RunFrame(browser); });
        Hold(Down, false);
        RunFrame(browser);
    }
    Dump("step", steps);
    if (browser.panes[0].cursorRow != firstRow + steps || browser.panes[0].topIndex != 0)
        fprintf(stderr, "bench: the cursor steps went wrong\n");
    // Back up over the same rows, each already kept in both colours.
    for (int i = 0; i < steps; i++) {
        Hold(Up, true);
        Collect([&] { RunFrame(browser); });
        Hold(Up, false);
        RunFrame(browser);
    }
    Dump("kept_step", steps);
    Collect([&] {
        for (int i = 0; i < steps; i++) {
            int row = firstRow + steps - i;
            FloorRow(readyLeft, 2, 0, row - 1, row);
            FloorRow(readyLeft, 2, 0, row - 1, row - 1);
            SDL_UpdateRect(Screen, 2, RowY(row - 1), 155, 2 * LineHeight + 1);
        }
    });
    Dump("kept_step_floor", steps);
    Collect([&] {
        for (int i = 0; i < steps; i++) {
            int row = firstRow + i;
            FloorRow(readyLeft, 2, 0, row + 1, row);
            FloorRow(readyLeft, 2, 0, row + 1, row + 1);
            SDL_UpdateRect(Screen, 2, RowY(row), 155, 2 * LineHeight + 1);
        }
    });
    Dump("step_floor", steps);

    // Down held from the top: after the delay to the first repeat, 50 steps
    // of two polls each, first down the window, then scrolling it.
    RefreshPane(browser.panes[0]);
    ShowFrame(browser, true);
    Hold(Down, true);
    for (int i = 0; i < RepeatDelayPolls; i++)
        RunFrame(browser);
    const int heldSteps = 50;
    int from = browser.panes[0].topIndex + browser.panes[0].cursorRow;
    int fromTop = browser.panes[0].topIndex, fromCursor = browser.panes[0].cursorRow;
    Collect([&] {
        for (int i = 0; i < heldSteps * RepeatPeriodPolls; i++)
            RunFrame(browser);
    });
    Dump("hold", heldSteps);
    Hold(Down, false);
    RunFrame(browser);
    if (browser.panes[0].topIndex + browser.panes[0].cursorRow != from + heldSteps)
        fprintf(stderr, "bench: holding Down went wrong\n");
    Collect([&] {
        int top = fromTop, cursor = fromCursor;
        for (int i = 0; i < heldSteps; i++) {
            int lastTop = top, lastCursor = cursor;
            if (cursor < VisibleRows)
                cursor++;
            else
                top++;
            SDL_Rect changed;
            if (top == lastTop) {
                FloorRow(readyLeft, 2, top, cursor, lastCursor);
                FloorRow(readyLeft, 2, top, cursor, cursor);
                changed = {2, static_cast<Sint16>(RowY(lastCursor)), 155,
                           static_cast<Uint16>(2 * LineHeight + 1)};
            } else {
                for (int k = 0; k < shownRows; k++)
                    FloorRow(readyLeft, 2, top, cursor, k);
                changed = {2, static_cast<Sint16>(RowY(0)), 155,
                           static_cast<Uint16>(RowY(shownRows - 1) + LineHeight - RowY(0))};
            }
            SDL_UpdateRects(Screen, 1, &changed);
            for (int poll = 0; poll < RepeatPeriodPolls; poll++) {
                SDL_Event event;
                SDL_PollEvent(&event);
                volatile const Uint8* keys = SDL_GetKeyState(nullptr);
                (void)keys;
            }
        }
    });
    Dump("hold_floor", heldSteps);

    // A jump: Down pressed while Select stays held, from the top through every
    // run and round to the first again, so that each initial and the large
    // font have been drawn once; then 10 jumps more, each one counted.
    RefreshPane(browser.panes[0]);
    ShowFrame(browser, true);
    Hold(Select, true);
    RunFrame(browser);
    auto jump = [&](bool counted) {
        Hold(Down, true);
        if (counted)
            Collect([&] { RunFrame(browser); });
        else
            RunFrame(browser);
        Hold(Down, false);
        RunFrame(browser);
    };
    jump(false);
    do
        jump(false);
    while (browser.panes[0].topIndex + browser.panes[0].cursorRow != 1);
    const int jumps = 10;
    for (int i = 0; i < jumps; i++)
        jump(true);
    Dump("jump", jumps);
    Hold(Select, false);
    RunFrame(browser);

    // Opening the delete question, up to the flip that shows it; B closes it.
    const int questions = 10;
    std::string question = "delete \"" + listing[30] + "\"  Ok?";
    SDL_Surface* shown = SDL_ConvertSurface(Screen, Screen->format, 0);
    FlipPicture = shown;
    for (int i = 0; i < questions; i++) {
        Hold(B, true);
        StopAtFlip = true;
        CALLGRIND_TOGGLE_COLLECT;
        AskConfirm(150, 100, question.c_str());
        Hold(B, false);
        WaitButtonsReleased();
    }
    Dump("confirm", questions);
    SDL_Surface* copy = SDL_ConvertSurface(Screen, Screen->format, 0);
    SDL_Rect popup = {85, 70, 150, 100};
    Collect([&] {
        for (int i = 0; i < questions; i++) {
            SDL_BlitSurface(Screen, nullptr, copy, nullptr);
            SDL_Rect at = popup;
            SDL_BlitSurface(shown, &popup, Screen, &at);
            SDL_Flip(Screen);
        }
    });
    Dump("confirm_floor", questions);
    printf("rows=%d visible=%d line_height=%d\n", shownRows, VisibleRows + 1, LineHeight);
    Shutdown();
    return 0;
}

} // namespace

// Passes every flip on to SDL; stops the collection at the first flip after
// StopAtFlip is set, and keeps the first picture for the floor.
extern "C" int SDL_Flip(SDL_Surface* screen) {
    using FlipFunction = int (*)(SDL_Surface*);
    static FlipFunction sdlFlip = reinterpret_cast<FlipFunction>(dlsym(RTLD_NEXT, "SDL_Flip"));
    if (StopAtFlip) {
        CALLGRIND_TOGGLE_COLLECT;
        StopAtFlip = false;
        if (FlipPicture) {
            SDL_BlitSurface(screen, nullptr, FlipPicture, nullptr);
            FlipPicture = nullptr;
        }
    }
    return sdlFlip(screen);
}

int main(int argc, char** argv) {
    setvbuf(stdout, nullptr, _IOLBF, 0);
    if (argc == 3 && strcmp(argv[1], "--make-dir") == 0)
        return MakeDir(argv[2]);
    if (argc != 4) {
        fputs("usage: bench_frames FONT SIZE DIR | --make-dir DIR\n", stderr);
        return 2;
    }
    return Run(argv[1], atoi(argv[2]), argv[3]);
}
