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

// Takes the pending events off the queue as they are, with no pump of their
// own, noting a quit request and the buttons whose keys went down. (Peeking
// at the queue for SDL_QUIT alone with SDL_PeepEvents upsets sdl12-compat's
// key state: the queue is always emptied.)
void TakeEvents() {
    SDL_Event event;
    while (!QuitSeen && SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_ALLEVENTS) > 0) {
        if (event.type == SDL_QUIT)
            QuitSeen = true;
        else if (event.type == SDL_KEYDOWN)
            NoteKeyDown(event.key.keysym.sym);
    }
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
    // The key state shows what was down at the latest pump; a tap that went
    // down and up since the last poll, as one can within an idle frame,
    // shows only as its key-down in the queue, and counts as down in this
    // poll. The events are taken first, so that the key-downs and the key
    // state are of the same pump.
    TakeEvents();
    const Uint8* keys = ReadKeyState();
    for (int i = 0; i < ButtonCount; i++) {
        ButtonState.previous[i] = ButtonState.current[i];
        bool tapped = (QueuedPresses >> i & 1u) != 0;
        ButtonState.current[i] = keys[ButtonKeys[i]] || tapped;
    }
    QueuedPresses = 0;
    for (int i = 0; i < ButtonCount; i++) {
        bool down = ButtonState.current[i] != 0;
        bool wasDown = ButtonState.previous[i] != 0;
        switch (ButtonState.mode[i]) {
        case ButtonMode::Edge:
            ButtonState.fired[i] = down && !wasDown;
            break;
        case ButtonMode::Level:
            ButtonState.fired[i] = down;
            break;
        case ButtonMode::Repeat:
            ButtonState.fired[i] = StepRepeat(down, wasDown, ButtonState.repeatCountdown[i]);
            break;
        }
    }
}

bool AnyButtonDown() {
    for (int i = 0; i < ButtonCount; i++)
        if (ButtonState.current[i])
            return true;
    return false;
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
    QueuedPresses = 0;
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
    TakeEvents();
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
