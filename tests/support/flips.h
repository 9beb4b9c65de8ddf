#pragma once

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
