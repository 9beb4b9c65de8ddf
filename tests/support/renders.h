#pragma once

// Counts the texts SDL_ttf renders shaded while the object lives. The test
// binary defines TTF_RenderUTF8_Shaded itself and passes each call on to
// SDL_ttf's own.
class RenderCount {
  public:
    RenderCount();
    ~RenderCount();
    RenderCount(const RenderCount&) = delete;
    RenderCount& operator=(const RenderCount&) = delete;

    int Renders() const;
};
