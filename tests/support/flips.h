#pragma once

#include <SDL.h>

#include <functional>

// Calls the function at every SDL_Flip the program makes while the object
// lives, before the flip reaches SDL: what Screen holds then is what the
// flip shows. The test binary defines SDL_Flip itself and passes each call on
// to SDL's own.
class FlipWatch {
  public:
    explicit FlipWatch(std::function<void()> onFlip);
    ~FlipWatch();
    FlipWatch(const FlipWatch&) = delete;
    FlipWatch& operator=(const FlipWatch&) = delete;
};

// The same for SDL_UpdateRect, with the rectangle the program asked for; the
// updates SDL makes itself within a flip are not passed on.
class UpdateWatch {
  public:
    explicit UpdateWatch(std::function<void(const SDL_Rect&)> onUpdate);
    ~UpdateWatch();
    UpdateWatch(const UpdateWatch&) = delete;
    UpdateWatch& operator=(const UpdateWatch&) = delete;
};
