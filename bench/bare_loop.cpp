// The floor of idling: a bare SDL 1.2 loop that only waits 10 ms, takes one
// event and, unless given --no-flip, flips a 320 x 240 x 16 screen every frame.
// Ends on a quit event (SIGTERM).

#include <SDL.h>

#include <cstring>

int main(int argc, char** argv) {
    bool flip = !(argc > 1 && strcmp(argv[1], "--no-flip") == 0);
    if (SDL_Init(SDL_INIT_VIDEO) < 0)
        return 1;
    SDL_Surface* screen = SDL_SetVideoMode(320, 240, 16, SDL_SWSURFACE);
    if (!screen)
        return 1;
    SDL_WM_SetCaption("bare loop", "bare loop");
    for (;;) {
        SDL_Delay(10);
        SDL_Event event;
        if (SDL_PollEvent(&event) && event.type == SDL_QUIT)
            break;
        if (flip)
            SDL_Flip(screen);
    }
    SDL_Quit();
    return 0;
}
