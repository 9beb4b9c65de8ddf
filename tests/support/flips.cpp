#include "support/flips.h"

#include <SDL.h>

#include <dlfcn.h>

namespace {

std::function<void()> OnFlip;

} // namespace

FlipWatch::FlipWatch(std::function<void()> onFlip) {
    OnFlip = std::move(onFlip);
}

FlipWatch::~FlipWatch() {
    OnFlip = nullptr;
}

extern "C" int SDL_Flip(SDL_Surface* screen) {
    using FlipFunction = int (*)(SDL_Surface*);
    static FlipFunction sdlFlip = reinterpret_cast<FlipFunction>(dlsym(RTLD_NEXT, "SDL_Flip"));
    if (OnFlip)
        OnFlip();
    return sdlFlip(screen);
}
