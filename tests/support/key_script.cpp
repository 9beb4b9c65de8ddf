/*
 * Feeds prepared key states to the program in place of the keyboard and the clock. A KeyScript
 * collects the states, PlayScript copies them into the globals here and installs the hooks, and
 * from then on each poll takes the next state and each delay moves Clock on. The globals serve the
 * whole process, so only one script plays at a time.
 */
#include "support/key_script.h"

#include "input/key_source.h"

#include <cstring>

namespace {

std::vector<Held> Script;
std::vector<size_t> Quits;
size_t Next = 0;
int Delays = 0;
Uint32 Clock = 0;
Uint8 Keys[SDLK_LAST];

const Uint8* ScriptedKeys() {
    if (Next >= Script.size())
        throw ScriptEnded();
    // Compared before Next moves on, so the quit event is queued during the very poll it was set
    // for.
    for (size_t at : Quits)
        if (at == Next) {
            SDL_Event quit = {};
            quit.type = SDL_QUIT;
            SDL_PushEvent(&quit);
        }
    return KeysFor(Script[Next++]);
}

void CountDelay(Uint32 ms) {
    Delays++;
    Clock += ms;
}

} // namespace

KeyScript& KeyScript::Hold(std::initializer_list<Button> buttons, int polls) {
    for (int i = 0; i < polls; i++)
        polls_.emplace_back(buttons);
    return *this;
}

KeyScript& KeyScript::Hold(const Held& buttons, int polls) {
    for (int i = 0; i < polls; i++)
        polls_.push_back(buttons);
    return *this;
}

KeyScript& KeyScript::Idle(int polls) {
    return Hold({}, polls);
}

KeyScript& KeyScript::Press(std::initializer_list<Button> buttons) {
    return Hold(buttons).Idle();
}

KeyScript& KeyScript::Quit() {
    // The size is the index of the poll added next: after two polls it is 2. Without a further
    // poll the script ends before the quit arrives.
    quits_.push_back(polls_.size());
    return *this;
}

// The array is shared: the next call overwrites what an earlier pointer shows.
const Uint8* KeysFor(const Held& held) {
    memset(Keys, 0, sizeof Keys);
    for (Button b : held)
        Keys[ButtonKeys[b]] = 1;
    return Keys;
}

void PlayScript(const KeyScript& script) {
    // Two polls with nothing down leave every button released and reset.
    Script = {Held{}, Held{}};
    Quits.clear();
    Next = 0;
    SetInputHooks({ScriptedKeys, CountDelay, ScriptedClock});
    PollButtons();
    PollButtons();
    ForgetQuitRequest();
    Script = script.Polls();
    Quits = script.Quits();
    Next = 0;
    Delays = 0;
    Clock = 0;
}

void StopScript() {
    ResetInputHooks();
    Script.clear();
    Quits.clear();
    Next = 0;
}

int PollsTaken() {
    return static_cast<int>(Next);
}
int PollsLeft() {
    return static_cast<int>(Script.size() - Next);
}
int DelaysTaken() {
    return Delays;
}

Uint32 ScriptedClock() {
    return Clock;
}

void AdvanceClock(Uint32 ms) {
    Clock += ms;
}

void ResetClock() {
    Clock = 0;
}
