#include "input/buttons.h"

#include "input/key_source.h"

#include <algorithm>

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

// The key events taken off the SDL queue and not yet handed to a poll, oldest
// first. A poll takes them up to its end of intake, so that two presses that
// came between two polls are seen one poll after the other, in the order they
// were made.
struct KeyEvent {
    int8_t button;
    bool down;
};
constexpr int PendingCapacity = 64;
KeyEvent Pending[PendingCapacity];
int PendingCount = 0;

void DropPending(int count) {
    if (count == 0)
        return;
    std::copy(Pending + count, Pending + PendingCount, Pending);
    PendingCount -= count;
}

void NoteKey(SDLKey key, bool down) {
    for (int i = 0; i < ButtonCount; i++) {
        if (ButtonKeys[i] != key)
            continue;
        // Full only after a long stall with the buttons mashed: the oldest
        // event goes. A key-up left without its key-down still reads as the
        // key held before it, which it was.
        if (PendingCount == PendingCapacity)
            DropPending(1);
        Pending[PendingCount++] = {static_cast<int8_t>(i), down};
    }
}

// Takes the pending events off the queue as they are, with no pump of their
// own, noting a quit request and the buttons' key events. (Peeking at the
// queue for SDL_QUIT alone with SDL_PeepEvents upsets sdl12-compat's key
// state: the queue is always emptied.)
void TakeEvents() {
    SDL_Event event;
    while (!QuitSeen && SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_ALLEVENTS) > 0) {
        if (event.type == SDL_QUIT)
            QuitSeen = true;
        else if (event.type == SDL_KEYDOWN || event.type == SDL_KEYUP)
            NoteKey(event.key.keysym.sym, event.type == SDL_KEYDOWN);
    }
}

// Where a poll's intake of the pending events ends: before the first key-down
// that would be a second press in the poll, or a press of a button that the
// last poll saw down (that one needs a poll with the button up first, or it
// would not count as a press).
int IntakeEnd() {
    bool pressed = false;
    for (int i = 0; i < PendingCount; i++) {
        if (!Pending[i].down)
            continue;
        if (pressed || ButtonState.current[Pending[i].button])
            return i;
        pressed = true;
    }
    return PendingCount;
}

// The keys as they were just before pending event `at`: a button's first
// event from there on says what it was before it; a button with none is as
// the key state shows it now.
void KeysBefore(int at, const Uint8* keys, bool down[ButtonCount]) {
    bool known[ButtonCount] = {};
    for (int i = 0; i < ButtonCount; i++)
        down[i] = keys[ButtonKeys[i]] != 0;
    for (int i = at; i < PendingCount; i++) {
        int b = Pending[i].button;
        if (!known[b]) {
            known[b] = true;
            down[b] = !Pending[i].down;
        }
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
    // shows only as its key-down among the events, and counts as down in
    // this poll. The events are taken first, so that they and the key state
    // are of the same pump. A poll takes one press at most: the buttons are
    // as they were when the next press went down, and that press is the next
    // poll's. A button held when this poll's press went down counts as down,
    // so that Select held with a button is one chord even when both were let
    // go before the poll.
    TakeEvents();
    const Uint8* keys = ReadKeyState();
    int end = IntakeEnd();
    bool atEnd[ButtonCount];
    KeysBefore(end, keys, atEnd);
    bool atPress[ButtonCount] = {};
    int pressed = -1; // the button of the poll's press, if it has one
    for (int i = 0; i < end && pressed < 0; i++)
        if (Pending[i].down) {
            KeysBefore(i, keys, atPress);
            pressed = Pending[i].button;
        }
    DropPending(end);
    for (int i = 0; i < ButtonCount; i++) {
        ButtonState.previous[i] = ButtonState.current[i];
        ButtonState.current[i] = atEnd[i] || atPress[i] || i == pressed;
    }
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
    // Every press taken off the queue is polled first, one a poll, so that
    // the buttons' history ends as the keys are: a poll between two of them
    // fires nothing, and a button still held after them must not look like
    // a new press at the next poll.
    for (;;) {
        PollButtons();
        if (QuitRequested() || (!AnyFired() && PendingCount == 0))
            break;
        SDL_PumpEvents();
    }
    SDL_PumpEvents();
    SDL_Event event;
    while (SDL_PollEvent(&event))
        if (event.type == SDL_QUIT)
            QuitSeen = true;
    PendingCount = 0;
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
    bool pressed = false;
    int kept = 0;
    for (int i = 0; i < PendingCount; i++) {
        if (Pending[i].button == button)
            pressed = pressed || Pending[i].down;
        else
            Pending[kept++] = Pending[i];
    }
    PendingCount = kept;
    return pressed;
}

void ForgetQuitRequest() {
    QuitSeen = false;
    PendingCount = 0;
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
    }
}
