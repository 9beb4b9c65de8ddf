// The floor of starting: what any SDL 1.2 program with travok's video mode and
// fonts must do before its first picture. Opens the screen and the font at
// both sizes (the main size, 10 unless given, and two points less), clears
// and flips once, and quits.

#include <SDL.h>
#include <SDL_ttf.h>

#include <cstdlib>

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
    SDL_Flip(screen);
    TTF_CloseFont(main);
    TTF_CloseFont(small);
    SDL_Quit();
    return 0;
}
