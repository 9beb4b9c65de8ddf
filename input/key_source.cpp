/*
 * Routes key, delay and clock reads through one replaceable table of function pointers, which
 * starts out with SDL's.
 */
#include "input/key_source.h"

namespace {

// Adapts SDL_GetKeyState, whose key-count parameter the readKeys hook lacks.
const Uint8* SdlKeys() {
    return SDL_GetKeyState(nullptr);
}

InputHooks Hooks = {SdlKeys, SDL_Delay, SDL_GetTicks};

} // namespace

const Uint8* ReadKeyState() {
    return Hooks.readKeys();
}

void FrameDelay(Uint32 ms) {
    Hooks.delay(ms);
}

Uint32 ReadClock() {
    return Hooks.clock();
}

void SetInputHooks(const InputHooks& hooks) {
    Hooks = hooks;
}

void ResetInputHooks() {
    Hooks = {SdlKeys, SDL_Delay, SDL_GetTicks};
}
