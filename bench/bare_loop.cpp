// The floor of idling: a bare SDL 1.2 loop that only waits 10 ms (or the
// milliseconds given with --pause), takes one event and, unless given
// --no-flip, flips a 320 x 240 x 16 screen every frame. Ends on a quit event
// (SIGTERM).

#include <SDL.h>

#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
    bool flip = true;
    Uint32 pause = 10;
    for (int i = 1; i < argc; i++) {
        if (strcmp(argv[i], "--no-flip") == 0)
            flip = false;
        else if (strcmp(argv[i], "--pause") == 0 && i + 1 < argc)
            pause = static_cast<Uint32>(atoi(argv[++i]));
        else
            return 2;
    }
    if (SDL_Init(SDL_INIT_VIDEO) < 0)
        return 1;
    SDL_Surface* screen = SDL_SetVideoMode(320, 240, 16, SDL_SWSURFACE);
    if (!screen)
        return 1;
    SDL_WM_SetCaption("bare loop", "bare loop");
    for (;;) {
        SDL_Delay(pause);
        SDL_Event event;
        if (SDL_PollEvent(&event) && event.type == SDL_QUIT)
            break;
        if (flip)
            SDL_Flip(screen);
    }
    SDL_Quit();
    return 0;
}
