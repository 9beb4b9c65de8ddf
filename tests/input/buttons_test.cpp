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
