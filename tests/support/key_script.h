#pragma once

#include "input/buttons.h"

#include <initializer_list>
#include <vector>

// A script of key states, one per poll, played through the input hooks: each
// ReadKeyState takes the next state, and delays take no time but move the
// scripted clock on. Reading past the end throws ScriptEnded, so a modal loop
// that would wait forever ends the test.
struct ScriptEnded {};

using Held = std::vector<Button>;

class KeyScript {
  public:
    // The buttons held for the given number of polls.
    KeyScript& Hold(std::initializer_list<Button> buttons, int polls = 1);
    KeyScript& Hold(const Held& buttons, int polls = 1);
    // Nothing held for the given number of polls.
    KeyScript& Idle(int polls = 1);
    // Held for one poll, then released for one: a single press.
    KeyScript& Press(std::initializer_list<Button> buttons);
    // A quit request (SDL_QUIT, as a closed window or SIGTERM gives) arrives
    // as the next poll added reads the keys.
    KeyScript& Quit();

    const std::vector<Held>& Polls() const { return polls_; }
    const std::vector<size_t>& Quits() const { return quits_; }

  private:
    std::vector<Held> polls_;
    std::vector<size_t> quits_; // indices of the polls that bring one
};

// Installs the script (and settles the button history first, so that nothing
// is down from an earlier script, and forgets any quit request); remove it
// with StopScript.
void PlayScript(const KeyScript& script);
void StopScript();

// Polls taken from the current script, and polls left.
int PollsTaken();
int PollsLeft();
int DelaysTaken();

// The clock that scripts run on, in milliseconds: PlayScript sets it to 0,
// every delay moves it on by its length, and a test moves it on with
// AdvanceClock where the work it stands for would take time.
Uint32 ScriptedClock();
void AdvanceClock(Uint32 ms);
void ResetClock();

// Installs the script for as long as the object lives.
class ScopedScript {
  public:
    explicit ScopedScript(const KeyScript& script) { PlayScript(script); }
    ~ScopedScript() { StopScript(); }
    ScopedScript(const ScopedScript&) = delete;
    ScopedScript& operator=(const ScopedScript&) = delete;
};

// The key state of one poll with the given buttons held, as an SDL key array.
const Uint8* KeysFor(const Held& held);
