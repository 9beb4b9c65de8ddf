#pragma once

#include <SDL.h>

#include <functional>
#include <vector>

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

// What the window shows: Screen's pixels as far as the program's flips and
// updates (SDL_Flip, SDL_UpdateRect, SDL_UpdateRects) have brought them there
// while the object lives, starting from Screen as it is when it is made. The
// test binary defines the three calls and passes each on to SDL's own; one
// that SDL makes inside another is not counted again.
class WindowPicture {
  public:
    WindowPicture();
    ~WindowPicture();
    WindowPicture(const WindowPicture&) = delete;
    WindowPicture& operator=(const WindowPicture&) = delete;

    // Screen's bytes as the window shows them, in the layout of ScreenBytes().
    const std::vector<Uint8>& Bytes() const { return bytes_; }

    int flips = 0;
    std::vector<SDL_Rect> updated; // the rectangles of the updates, not of the flips

    void Show(const SDL_Rect* rects, int count, bool flip);

  private:
    std::vector<Uint8> bytes_;
};
