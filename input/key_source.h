#pragma once

#include <SDL.h>

// The one place where the program reads the keys, waits between polls and
// reads the clock. Every poll of the buttons and of the chord keyboard calls
// ReadKeyState once; every modal loop waits with FrameDelay; whatever paces
// its drawing by time asks ReadClock. All three go to SDL unless a test has
// installed hooks that play a script of key states, poll by poll, on a clock
// of its own.
struct InputHooks {
    const Uint8* (*readKeys)(); // key state array indexed by SDLKey, as SDL_GetKeyState gives
    void (*delay)(Uint32 ms);   // the pause between two polls
    Uint32 (*clock)();          // milliseconds from a fixed start, as SDL_GetTicks gives
};

const Uint8* ReadKeyState();
void FrameDelay(Uint32 ms);
Uint32 ReadClock();

void SetInputHooks(const InputHooks& hooks);
void ResetInputHooks();
