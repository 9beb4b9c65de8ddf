#include "input/buttons.h"

#include "input/key_source.h"

namespace {

Buttons InitialButtons() {
    Buttons b = {};
    for (int i = 0; i < ButtonCount; i++) {
        b.repeatCountdown[i] = RepeatDelayPolls;
        b.mode[i] = ButtonModes[i];
    }
    return b;
}

bool AnyFired() {
    for (int i = 0; i < ButtonCount; i++)
        if (ButtonState.fired[i])
            return true;
    return false;
}

bool QuitSeen = false;
unsigned QueuedPresses = 0; // a bit for each button whose key went down, by Button

void NoteKeyDown(SDLKey key) {
    for (int i = 0; i < ButtonCount; i++)
        if (ButtonKeys[i] == key)
            QueuedPresses |= 1u << i;
}

} // namespace

Buttons ButtonState = InitialButtons();

bool StepRepeat(bool down, bool wasDown, int32_t& countdown) {
    if (!down) {
        countdown = RepeatDelayPolls;
        return false;
    }
    if (!wasDown) {
        countdown = RepeatDelayPolls;
        return true;
    }
    if (--countdown <= 0) {
        countdown = RepeatPeriodPolls;
        return true;
    }
    return false;
}

bool RepeatFires(RepeatTimer& timer, bool down) {
    bool fired = StepRepeat(down, timer.wasDown, timer.countdown);
    timer.wasDown = down;
    return fired;
}

void PollButtons() {
    const Uint8* keys = ReadKeyState();
    for (int i = 0; i < ButtonCount; i++) {
        ButtonState.previous[i] = ButtonState.current[i];
        ButtonState.current[i] = keys[ButtonKeys[i]];
    }
    for (int i = 0; i < ButtonCount; i++) {
        bool down = ButtonState.current[i] != 0;
        bool wasDown = ButtonState.previous[i] != 0;
        switch (ButtonState.mode[i]) {
        case Edge:
            ButtonState.fired[i] = down && !wasDown;
            break;
        case Level:
            ButtonState.fired[i] = down;
            break;
        case Repeat:
            ButtonState.fired[i] = StepRepeat(down, wasDown, ButtonState.repeatCountdown[i]);
            break;
        }
    }
}

bool JustPressed(Button button) {
    return ButtonState.current[button] && !ButtonState.previous[button];
}

void WaitButtonsReleased() {
    for (;;) {
        PollButtons();
        if (!AnyFired() || QuitRequested())
            break;
        SDL_PumpEvents();
    }
    SDL_PumpEvents();
    SDL_Event event;
    while (SDL_PollEvent(&event))
        if (event.type == SDL_QUIT)
            QuitSeen = true;
}

void WaitAcknowledge() {
    WaitButtonsReleased();
    for (;;) {
        FrameDelay(10);
        PollButtons();
        SDL_PumpEvents();
        if (ButtonState.fired[A] || ButtonState.fired[B] || QuitRequested())
            return;
    }
}

bool QuitRequested() {
    // The buttons are read from the key state, so the pending events matter
    // only for a quit request and for a press too short for the key state to
    // show it: they are taken off the queue as they are, with no pump of their
    // own. (Peeking at the queue for SDL_QUIT alone with SDL_PeepEvents upsets
    // sdl12-compat's key state.)
    SDL_Event event;
    while (!QuitSeen && SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_ALLEVENTS) > 0) {
        if (event.type == SDL_QUIT)
            QuitSeen = true;
        else if (event.type == SDL_KEYDOWN)
            NoteKeyDown(event.key.keysym.sym);
    }
    return QuitSeen;
}

bool PollQuitRequest() {
    SDL_PumpEvents();
    return QuitRequested();
}

bool TakeQueuedPress(Button button) {
    unsigned bit = 1u << button;
    bool pressed = (QueuedPresses & bit) != 0;
    QueuedPresses &= ~bit;
    return pressed;
}

void ForgetQuitRequest() {
    QuitSeen = false;
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
    }
}
