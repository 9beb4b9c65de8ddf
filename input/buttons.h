#pragma once

#include <SDL.h>

#include <cstdint>

// The twelve buttons of the device, in the order of every per-button array.
enum Button : int { Up, Down, Left, Right, A, B, X, Y, L, R, Start, Select };
constexpr int ButtonCount = 12;

// When a button fires: once per press, at the press and then by auto-repeat,
// or on every poll while held.
enum class ButtonMode : int32_t { Edge, Repeat, Level };

// The device's buttons as SDL keys; the chord keyboard reads the same keys.
constexpr SDLKey ButtonKeys[ButtonCount] = {
    SDLK_UP,    SDLK_DOWN,   SDLK_LEFT, SDLK_RIGHT,     SDLK_LCTRL,  SDLK_LALT,
    SDLK_SPACE, SDLK_LSHIFT, SDLK_TAB,  SDLK_BACKSPACE, SDLK_RETURN, SDLK_ESCAPE,
};

constexpr ButtonMode ButtonModes[ButtonCount] = {
    ButtonMode::Repeat, ButtonMode::Repeat, ButtonMode::Repeat, ButtonMode::Repeat,
    ButtonMode::Edge,   ButtonMode::Edge,   ButtonMode::Edge,   ButtonMode::Edge,
    ButtonMode::Edge,   ButtonMode::Edge,   ButtonMode::Level,  ButtonMode::Level,
};

constexpr int32_t RepeatDelayPolls = 30; // polls from a press to the first repeat
constexpr int32_t RepeatPeriodPolls = 2; // polls between repeats after that

// One step of auto-repeat for something held: fires at the press, then after
// RepeatDelayPolls polls held, then every RepeatPeriodPolls polls.
bool StepRepeat(bool down, bool wasDown, int32_t& countdown);

// The auto-repeat of a chord that its reader follows itself, once per poll,
// such as a button with Select held.
struct RepeatTimer {
    bool wasDown = false;
    int32_t countdown = RepeatDelayPolls;
};
bool RepeatFires(RepeatTimer& timer, bool down);

// One history of the buttons for the whole program; only PollButtons changes it.
struct Buttons {
    int32_t current[ButtonCount];
    int32_t previous[ButtonCount];
    int32_t fired[ButtonCount];
    int32_t repeatCountdown[ButtonCount];
    ButtonMode mode[ButtonCount];
};

extern Buttons ButtonState;

// Samples the keys once and recomputes every button's fired flag. A button
// whose key went down since the last poll is down in this poll, even when its
// key is up again by now. A poll takes one press at most: when two buttons
// went down since the last poll, this poll sees the first with the buttons as
// they were before the second went down, and the next poll sees the second,
// so that they act in the order they were pressed. Does not pump SDL events:
// the caller does that once between two polls.
void PollButtons();

// True when the latest poll found any button down.
bool AnyButtonDown();

// True when the latest poll found the button down and the poll before it up:
// once per press whatever the button's mode. Start stays a Level button, so
// that Select and Start quit in whichever order they go down, and is read
// with this where it must act once per press.
bool JustPressed(Button button);

// Polls until no button fires and no press taken from the queue is left, then
// throws away every pending SDL event but a quit request, which it keeps.
// Returns at once on a quit request.
void WaitButtonsReleased();

// Waits, a poll every 10 ms, for a new press of A or B; returns on a quit
// request as well.
void WaitAcknowledge();

// True once the user or the system has asked the program to end: the window
// was closed, or SIGTERM came (at power-off the system sends it a few seconds
// before it kills), both of which reach the program as SDL_QUIT. The request
// stays: from then on every wait returns at once with its safe choice, a copy
// stops at its next block, and the browser ends after the command. Looks at
// the events pumped so far; does not pump.
bool QuitRequested();

// QuitRequested after pumping the events, for work that pumps nothing else.
bool PollQuitRequest();

// True when a key-down of the button is among the events QuitRequested took
// off the queue that no poll has seen yet; forgets the button's events, so
// that no later poll sees them. For work that must not take a press that came before it
// began for one of its own.
bool TakeQueuedPress(Button button);

// Forgets a quit request; for the tests, which go on after one.
void ForgetQuitRequest();
