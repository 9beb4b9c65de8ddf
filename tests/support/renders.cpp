/*
 * Counts shaded text renders by standing in front of SDL_ttf's function; the count is one global
 * that each new RenderCount sets back to zero.
 */
#include "support/renders.h"

#include <SDL_ttf.h>

#include <dlfcn.h>

namespace {

int Renders = 0;

} // namespace

RenderCount::RenderCount() {
    ::Renders = 0;
}

RenderCount::~RenderCount() = default;

int RenderCount::Renders() const {
    return ::Renders;
}

extern "C" SDL_Surface* TTF_RenderUTF8_Shaded(TTF_Font* font, const char* text, SDL_Color fg,
                                              SDL_Color bg) {
    using Render = SDL_Surface* (*)(TTF_Font*, const char*, SDL_Color, SDL_Color);
    // RTLD_NEXT looks past this definition; finding itself again would recurse without end.
    static Render render = reinterpret_cast<Render>(dlsym(RTLD_NEXT, "TTF_RenderUTF8_Shaded"));
    ::Renders++;
    return render(font, text, fg, bg);
}
