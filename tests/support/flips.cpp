/*
 * Defines three SDL calls that bring Screen to the window, so the program's calls arrive here
 * first and are then passed on to SDL. Each call counts itself in Depth, and only the outermost
 * reports to OnFlip, OnUpdate or Window. The watch objects set these globals when made and clear
 * them when they go, so only one object of each kind can be in use at a time.
 */
#include "support/flips.h"

#include "screen/display.h"
#include "support/screen_copy.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstring>

namespace {

std::function<void()> OnFlip;
std::function<void(const SDL_Rect&)> OnUpdate;
WindowPicture* Window = nullptr;
int Depth = 0; // calls of the three under way: SDL_Flip may update, SDL_UpdateRect does

// RTLD_NEXT skips the definitions here and finds SDL's own; a call by plain name would come back
// to itself.
template <typename F> F Next(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

// Counts one call of the three, and only the outermost.
struct Call {
    // Kept from the start of the call, because Depth changes: the first call sees 0, and one made
    // inside it sees 1 and reports nothing.
    bool outermost;
    Call() : outermost(Depth++ == 0) {}
    ~Call() { Depth--; }
};

} // namespace

FlipWatch::FlipWatch(std::function<void()> onFlip) {
    OnFlip = std::move(onFlip);
}

FlipWatch::~FlipWatch() {
    OnFlip = nullptr;
}

UpdateWatch::UpdateWatch(std::function<void(const SDL_Rect&)> onUpdate) {
    OnUpdate = std::move(onUpdate);
}

UpdateWatch::~UpdateWatch() {
    OnUpdate = nullptr;
}

WindowPicture::WindowPicture() : bytes_(ScreenBytes()) {
    Window = this;
}

WindowPicture::~WindowPicture() {
    Window = nullptr;
}

// Called before SDL gets the call. A flip takes over the whole of Screen, an update only its
// rectangles.
void WindowPicture::Show(const SDL_Rect* rects, int count, bool flip) {
    std::vector<Uint8> now = ScreenBytes();
    if (flip) {
        flips++;
        bytes_ = now;
        return;
    }
    int rowBytes = 2 * Screen->w;
    for (int i = 0; i < count; i++) {
        SDL_Rect r = rects[i];
        updated.push_back(r);
        // Clipped to the screen: x = -5 with w = 20 copies columns 0 to 14. A rectangle wholly
        // outside copies nothing, but is still listed in updated.
        int x0 = std::max<int>(r.x, 0), x1 = std::min<int>(r.x + r.w, Screen->w);
        int y0 = std::max<int>(r.y, 0), y1 = std::min<int>(r.y + r.h, Screen->h);
        for (int y = y0; y < y1 && x0 < x1; y++)
            memcpy(&bytes_[y * rowBytes + 2 * x0], &now[y * rowBytes + 2 * x0], 2 * (x1 - x0));
    }
}

extern "C" int SDL_Flip(SDL_Surface* screen) {
    static auto sdlFlip = Next<int (*)(SDL_Surface*)>("SDL_Flip");
    Call call;
    if (call.outermost) {
        if (OnFlip)
            OnFlip();
        if (Window)
            Window->Show(nullptr, 0, true);
    }
    return sdlFlip(screen);
}

extern "C" void SDL_UpdateRects(SDL_Surface* screen, int count, SDL_Rect* rects) {
    static auto sdlUpdateRects = Next<void (*)(SDL_Surface*, int, SDL_Rect*)>("SDL_UpdateRects");
    Call call;
    if (call.outermost && OnUpdate)
        for (int i = 0; i < count; i++)
            OnUpdate(rects[i]);
    if (call.outermost && Window)
        Window->Show(rects, count, false);
    sdlUpdateRects(screen, count, rects);
}

extern "C" void SDL_UpdateRect(SDL_Surface* screen, Sint32 x, Sint32 y, Uint32 w, Uint32 h) {
    static auto sdlUpdateRect =
        Next<void (*)(SDL_Surface*, Sint32, Sint32, Uint32, Uint32)>("SDL_UpdateRect");
    Call call;
    SDL_Rect r = {static_cast<Sint16>(x), static_cast<Sint16>(y), static_cast<Uint16>(w),
                  static_cast<Uint16>(h)};
    if (call.outermost && OnUpdate)
        OnUpdate(r);
    if (call.outermost && Window) {
        // SDL takes four zeros as the whole screen. OnUpdate has already been given the zeros as
        // the program asked.
        if (x == 0 && y == 0 && w == 0 && h == 0)
            r = {0, 0, static_cast<Uint16>(screen->w), static_cast<Uint16>(screen->h)};
        Window->Show(&r, 1, false);
    }
    sdlUpdateRect(screen, x, y, w, h);
}
