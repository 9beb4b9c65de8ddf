// The floor of starting: what any SDL 1.2 program with travok's video mode and
// fonts must do before its first picture. Opens the screen and the font at
// both sizes (the main size, 10 unless given, and two points less), clears
// and flips once, and quits.
//
// Given texts as well ("main=TEXT" in the main font, "small=TEXT" in the
// small one), it is the floor of a first picture with those texts: it draws
// each one below the last before the flip, loading each glyph once, as
// travok does, with its picture.

#include <SDL.h>
#include <SDL_ttf.h>

#include <cstdlib>
#include <cstring>

namespace {

void Draw(SDL_Surface* screen, TTF_Font* font, bool loaded[128], const char* text, int y) {
    for (const char* c = text; *c; c++) {
        unsigned char ch = static_cast<unsigned char>(*c);
        if (ch < 128 && !loaded[ch]) {
            loaded[ch] = true;
            SDL_FreeSurface(TTF_RenderGlyph_Blended(font, ch, SDL_Color{255, 255, 255, 0}));
        }
    }
    SDL_Surface* rendered =
        TTF_RenderUTF8_Shaded(font, text, SDL_Color{0, 0, 0, 0}, SDL_Color{255, 255, 255, 0});
    if (!rendered)
        return;
    SDL_Rect to = {0, static_cast<Sint16>(y), 0, 0};
    SDL_BlitSurface(rendered, nullptr, screen, &to);
    SDL_FreeSurface(rendered);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2)
        return 2;
    if (SDL_Init(SDL_INIT_VIDEO) < 0)
        return 1;
    SDL_Surface* screen = SDL_SetVideoMode(320, 240, 16, SDL_SWSURFACE);
    if (!screen || TTF_Init() != 0)
        return 1;
    int size = argc > 2 ? atoi(argv[2]) : 10;
    TTF_Font* main = TTF_OpenFont(argv[1], size);
    TTF_Font* small = TTF_OpenFont(argv[1], size - 2);
    if (!main || !small)
        return 1;
    SDL_FillRect(screen, nullptr, SDL_MapRGB(screen->format, 0, 0, 0));
    bool mainLoaded[128] = {}, smallLoaded[128] = {};
    int y = 0;
    for (int i = 3; i < argc; i++, y = (y + 14) % 240) {
        if (strncmp(argv[i], "main=", 5) == 0)
            Draw(screen, main, mainLoaded, argv[i] + 5, y);
        else if (strncmp(argv[i], "small=", 6) == 0)
            Draw(screen, small, smallLoaded, argv[i] + 6, y);
    }
    SDL_Flip(screen);
    TTF_CloseFont(main);
    TTF_CloseFont(small);
    SDL_Quit();
    return 0;
}
