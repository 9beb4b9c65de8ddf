#pragma once

#include <SDL.h>

// The one place where the program reads the keys and waits between polls.
// Every poll of the buttons and of the chord keyboard calls ReadKeyState once;
// every modal loop waits with FrameDelay. Both go to SDL unless a test has
// installed hooks that play a script of key states, poll by poll.
struct InputHooks {
    const Uint8* (*readKeys)(); // key state array indexed by SDLKey, as SDL_GetKeyState gives
    void (*delay)(Uint32 ms);   // the pause between two polls
};

const Uint8* ReadKeyState();
void FrameDelay(Uint32 ms);

void SetInputHooks(const InputHooks& hooks);
void ResetInputHooks();
