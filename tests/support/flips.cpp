#include "support/flips.h"

#include <dlfcn.h>

namespace {

std::function<void()> OnFlip;
std::function<void(const SDL_Rect&)> OnUpdate;
bool InFlip = false;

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

extern "C" int SDL_Flip(SDL_Surface* screen) {
    using FlipFunction = int (*)(SDL_Surface*);
    static FlipFunction sdlFlip = reinterpret_cast<FlipFunction>(dlsym(RTLD_NEXT, "SDL_Flip"));
    if (OnFlip)
        OnFlip();
    InFlip = true;
    int result = sdlFlip(screen);
    InFlip = false;
    return result;
}

extern "C" void SDL_UpdateRect(SDL_Surface* screen, Sint32 x, Sint32 y, Uint32 w, Uint32 h) {
    using UpdateFunction = void (*)(SDL_Surface*, Sint32, Sint32, Uint32, Uint32);
    static UpdateFunction sdlUpdate =
        reinterpret_cast<UpdateFunction>(dlsym(RTLD_NEXT, "SDL_UpdateRect"));
    if (OnUpdate && !InFlip) {
        SDL_Rect box = {static_cast<Sint16>(x), static_cast<Sint16>(y), static_cast<Uint16>(w),
                        static_cast<Uint16>(h)};
        OnUpdate(box);
    }
    sdlUpdate(screen, x, y, w, h);
}
