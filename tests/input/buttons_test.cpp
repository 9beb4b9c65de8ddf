#include "input/buttons.h"

#include "support/key_script.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The polls, counted from 0, at which the button fired while the script ran.
std::vector<int> FiringPolls(const KeyScript& script, Button button) {
    ScopedScript play(script);
    std::vector<int> polls;
    for (int poll = 0; PollsLeft() > 0; poll++) {
        PollButtons();
        if (ButtonState.fired[button])
            polls.push_back(poll);
    }
    return polls;
}

TEST(PollButtons, RepeatButtonFiresAtPressThenAfterThirtyPollsEverySecond) {
    EXPECT_EQ(FiringPolls(KeyScript().Hold({Up}, 40), Up),
              (std::vector<int>{0, 30, 32, 34, 36, 38}));
}

TEST(PollButtons, ReleaseForOnePollRestartsTheRepeatDelay) {
    KeyScript script = KeyScript().Hold({Down}, 5).Idle().Hold({Down}, 31);
    EXPECT_EQ(FiringPolls(script, Down), (std::vector<int>{0, 6, 36}));
}

TEST(PollButtons, EdgeButtonFiresOncePerPress) {
    KeyScript script = KeyScript().Hold({A}, 50).Idle().Hold({A}, 3);
    EXPECT_EQ(FiringPolls(script, A), (std::vector<int>{0, 51}));
}

TEST(PollButtons, LevelButtonFiresOnEveryPollWhileHeld) {
    KeyScript script = KeyScript().Hold({Start}, 3).Idle().Hold({Start});
    EXPECT_EQ(FiringPolls(script, Start), (std::vector<int>{0, 1, 2, 4}));
}

TEST(PollButtons, ButtonsPressedTogetherAllFire) {
    ScopedScript play(KeyScript().Hold({Left, Right, A, Select}));
    PollButtons();
    for (Button b : {Left, Right, A, Select})
        EXPECT_EQ(ButtonState.fired[b], 1) << "button " << b;
    for (Button b : {Up, Down, B, X, Y, L, R, Start})
        EXPECT_EQ(ButtonState.fired[b], 0) << "button " << b;
}

TEST(PollButtons, EveryButtonReadsItsOwnKey) {
    for (int b = 0; b < ButtonCount; b++) {
        ScopedScript play(KeyScript().Hold({static_cast<Button>(b)}));
        PollButtons();
        for (int other = 0; other < ButtonCount; other++)
            EXPECT_EQ(ButtonState.current[other], other == b ? 1 : 0)
                << "button " << other << " with button " << b << " held";
    }
}

// A key that goes down and up between two polls is gone from the key state
// but not from the event queue: the next poll sees it down, whatever the
// button's mode, and only that poll. Work that takes a queued press for
// itself (a copy forgets a B from before it began) leaves none for the poll.
TEST(PollButtons, AKeyDownSinceTheLastPollIsDownInThisPollAlone) {
    struct Case {
        const char* what;
        Button button;
        KeyScript script;
        bool taken;
        std::vector<int> polls;
    } cases[] = {
        {"a tap of an Edge button", B, KeyScript().Idle(4), false, {1}},
        {"a tap of a Repeat button", Down, KeyScript().Idle(4), false, {1}},
        {"a tap of a Level button", Start, KeyScript().Idle(4), false, {1}},
        {"a key-down of a button held", A, KeyScript().Idle().Hold({A}, 3), false, {1}},
        {"a tap taken from the queue", B, KeyScript().Idle(4), true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScopedScript play(c.script);
        std::vector<int> polls;
        for (int poll = 0; PollsLeft() > 0; poll++) {
            if (poll == 1) {
                SDL_Event event = {};
                for (Uint8 type : {SDL_KEYDOWN, SDL_KEYUP}) {
                    event.type = type;
                    for (SDLKey key : {ButtonKeys[c.button], SDLK_q}) {
                        event.key.keysym.sym = key;
                        ASSERT_EQ(SDL_PushEvent(&event), 0);
                    }
                }
                if (c.taken) {
                    QuitRequested();
                    TakeQueuedPress(c.button);
                }
            }
            PollButtons();
            for (int b = 0; b < ButtonCount; b++)
                if (b != c.button) {
                    EXPECT_EQ(ButtonState.fired[b], 0) << "button " << b << ", poll " << poll;
                }
            if (ButtonState.fired[c.button])
                polls.push_back(poll);
        }
        EXPECT_EQ(polls, c.polls);
    }
}

// Key events as they reach the queue while the program is busy between two
// polls: '+' a key-down, '-' a key-up.
struct KeyEventAt {
    char what;
    Button button;
};

void PushKeyEvents(const std::vector<KeyEventAt>& events) {
    for (const KeyEventAt& e : events) {
        SDL_Event event = {};
        event.type = e.what == '+' ? SDL_KEYDOWN : SDL_KEYUP;
        event.key.keysym.sym = ButtonKeys[e.button];
        ASSERT_EQ(SDL_PushEvent(&event), 0);
    }
}

// The buttons that fired, poll by poll, with the events pushed before poll 0.
std::vector<Held> FiredPerPoll(const KeyScript& script, const std::vector<KeyEventAt>& events) {
    ScopedScript play(script);
    PushKeyEvents(events);
    std::vector<Held> polls;
    while (PollsLeft() > 0) {
        PollButtons();
        Held fired;
        for (int b = 0; b < ButtonCount; b++)
            if (ButtonState.fired[b])
                fired.push_back(static_cast<Button>(b));
        polls.push_back(fired);
    }
    return polls;
}

// Presses that came while the program did not poll are seen one poll after
// the other, in the order they were made, each exactly once; a button held
// when a press went down counts as held with it.
TEST(PollButtons, PressesBetweenTwoPollsActInTheOrderMade) {
    struct Case {
        const char* what;
        std::vector<KeyEventAt> events;
        KeyScript script;
        std::vector<Held> fired;
    } cases[] = {
        {"taps of Left then Down",
         {{'+', Left}, {'-', Left}, {'+', Down}, {'-', Down}},
         KeyScript().Idle(3),
         {{Left}, {Down}, {}}},
        {"taps of Down then Left",
         {{'+', Down}, {'-', Down}, {'+', Left}, {'-', Left}},
         KeyScript().Idle(3),
         {{Down}, {Left}, {}}},
        {"two presses overlapping",
         {{'+', Left}, {'+', Down}, {'-', Left}, {'-', Down}},
         KeyScript().Idle(3),
         {{Left}, {Down}, {}}},
        // The second press needs a poll with the button up to count as one.
        {"two taps of one button",
         {{'+', A}, {'-', A}, {'+', A}, {'-', A}},
         KeyScript().Idle(4),
         {{A}, {}, {A}, {}}},
        {"a tap, then a press held",
         {{'+', B}, {'-', B}, {'+', Down}},
         KeyScript().Hold({Down}, 3),
         {{B}, {Down}, {}}},
        {"a press held, then a tap",
         {{'+', Down}, {'+', B}, {'-', B}},
         KeyScript().Hold({Down}, 3),
         {{Down}, {B}, {}}},
        {"Select and X held",
         {{'+', Select}, {'+', X}},
         KeyScript().Hold({Select, X}, 3),
         {{Select}, {X, Select}, {Select}}},
        {"Select and X let go before the poll",
         {{'+', Select}, {'+', X}, {'-', X}, {'-', Select}},
         KeyScript().Idle(3),
         {{Select}, {X, Select}, {}}},
        {"Select let go before X went down",
         {{'+', Select}, {'-', Select}, {'+', X}, {'-', X}},
         KeyScript().Idle(3),
         {{Select}, {X}, {}}},
        {"Start and Select held",
         {{'+', Start}, {'+', Select}, {'-', Start}, {'-', Select}},
         KeyScript().Idle(3),
         {{Start}, {Start, Select}, {}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(FiredPerPoll(c.script, c.events), c.fired);
    }
}

TEST(PollButtons, EveryPressBetweenTwoPollsFiresOnceInItsTurn) {
    std::vector<Button> taps = {Up, A, Up, B, X, Left, Left, Select, Y, Down, R, Up};
    std::vector<KeyEventAt> events;
    for (Button b : taps) {
        events.push_back({'+', b});
        events.push_back({'-', b});
    }
    std::vector<Button> seen;
    for (const Held& fired : FiredPerPoll(KeyScript().Idle(30), events)) {
        ASSERT_LE(fired.size(), 1u);
        seen.insert(seen.end(), fired.begin(), fired.end());
    }
    EXPECT_EQ(seen, taps);
}

// After a long stall with the buttons mashed, the oldest events give way to
// the newest: those still act in order, and nothing fires that was not pressed.
TEST(PollButtons, MorePressesThanTheProgramKeepsLeaveTheLatest) {
    std::vector<Button> taps;
    std::vector<KeyEventAt> events;
    for (int i = 0; i < 40; i++) {
        Button b = i % 3 == 0 ? A : i % 3 == 1 ? B : Down;
        taps.push_back(b);
        events.push_back({'+', b});
        events.push_back({'-', b});
    }
    std::vector<Button> seen;
    for (const Held& fired : FiredPerPoll(KeyScript().Idle(60), events)) {
        ASSERT_LE(fired.size(), 1u);
        seen.insert(seen.end(), fired.begin(), fired.end());
    }
    EXPECT_EQ(seen, std::vector<Button>(taps.end() - 32, taps.end()));
}

// A press taken from the queue by work that began after it is gone, and the
// press before it, which a poll took, still counts once.
TEST(PollButtons, APressTakenFromTheQueueLeavesTheOthers) {
    ScopedScript play(KeyScript().Idle(3));
    PushKeyEvents({{'+', X}, {'-', X}, {'+', B}, {'-', B}, {'+', Y}, {'-', Y}});
    PollButtons();
    EXPECT_EQ(ButtonState.fired[X], 1);
    EXPECT_TRUE(TakeQueuedPress(B));
    EXPECT_FALSE(TakeQueuedPress(X));
    PollButtons();
    EXPECT_EQ(ButtonState.fired[Y], 1);
    EXPECT_EQ(ButtonState.fired[B], 0);
    PollButtons();
    EXPECT_EQ(ButtonState.fired[B], 0);
}

// A hold that began among other presses repeats as any hold does, counted
// from the poll that saw it go down.
TEST(PollButtons, AHoldAfterATapRepeatsFromItsOwnPoll) {
    ScopedScript play(KeyScript().Hold({Up}, 40));
    PushKeyEvents({{'+', A}, {'-', A}, {'+', Up}});
    std::vector<int> polls;
    for (int poll = 0; PollsLeft() > 0; poll++) {
        PollButtons();
        if (ButtonState.fired[Up])
            polls.push_back(poll);
    }
    EXPECT_EQ(polls, (std::vector<int>{1, 31, 33, 35, 37, 39}));
}

TEST(WaitButtonsReleased, WaitsForLevelButtonsAndEmptiesTheEventQueue) {
    ScopedScript play(KeyScript().Hold({Start, Select}, 5).Hold({A}, 3).Idle());
    SDL_Event other = {};
    other.type = SDL_USEREVENT;
    ASSERT_EQ(SDL_PushEvent(&other), 0);
    WaitButtonsReleased();
    // Start held 5 polls, then the new press of A fires once, then a quiet poll.
    EXPECT_EQ(PollsTaken(), 7);
    SDL_Event event;
    EXPECT_EQ(SDL_PollEvent(&event), 0);
    EXPECT_FALSE(QuitRequested());
}

// Presses queued while a dialog was open are taken by the wait after it; a
// button that is still held then does not fire again at the next poll.
TEST(WaitButtonsReleased, TakesTheQueuedPressesAndLeavesAHeldButtonHeld) {
    ScopedScript play(KeyScript().Hold({A}, 10));
    PushKeyEvents({{'+', B}, {'-', B}, {'+', A}, {'-', A}, {'+', A}});
    WaitButtonsReleased();
    PollButtons();
    EXPECT_EQ(ButtonState.fired[A], 0);
    EXPECT_EQ(ButtonState.current[A], 1);
}

// A quit request ends every wait at once, and is kept for the browser: at
// power-off nobody lets go of a button.
TEST(QuitRequest, EndsTheWaitsAndIsKept) {
    {
        ScopedScript play(KeyScript().Hold({Start, Select}, 2).Quit().Hold({Start, Select}, 50));
        WaitButtonsReleased();
        EXPECT_EQ(PollsTaken(), 3);
        EXPECT_TRUE(QuitRequested());
        WaitAcknowledge();
        EXPECT_EQ(PollsTaken(), 5); // one poll to wait, one to see A or B, or the request
    }
    {
        ScopedScript play(KeyScript().Idle(3).Quit().Idle(50));
        EXPECT_FALSE(QuitRequested());
        WaitAcknowledge();
        EXPECT_EQ(PollsTaken(), 4);
        EXPECT_TRUE(QuitRequested());
    }
}

TEST(WaitAcknowledge, ButtonHeldAtTheStartMustBeReleasedAndPressedAgain) {
    ScopedScript play(KeyScript().Hold({A}, 10).Idle(3).Hold({A}).Idle(5));
    WaitAcknowledge();
    // The held A fires only in the first poll of WaitButtonsReleased.
    EXPECT_EQ(PollsTaken(), 14);
}

TEST(WaitAcknowledge, BAlsoAcknowledges) {
    ScopedScript play(KeyScript().Idle(4).Hold({B}).Idle(5));
    WaitAcknowledge();
    EXPECT_EQ(PollsTaken(), 5);
    EXPECT_GE(DelaysTaken(), 4);
}

TEST(WaitAcknowledge, OtherButtonsDoNotAcknowledge) {
    ScopedScript play(KeyScript().Idle().Press({X}).Press({Y}).Press({Start}).Hold({Up}, 40));
    EXPECT_THROW(WaitAcknowledge(), ScriptEnded);
}

} // namespace
