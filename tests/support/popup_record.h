#pragma once

#include "support/key_script.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

// Runs an operation with the buttons played by a recorder, which answers every
// message popup with A and keeps a copy of the screen as each one waited.
// Comparing that copy with a popup drawn from an expected text checks the
// exact text, title and size of what the user was shown.

struct Outcome {
    int result = -1;                        // what the operation returned
    std::vector<std::vector<Uint8>> popups; // the screen while each popup waited
    bool ran = true;                        // false when it could not be run
};

// Plays the given polls first (to answer a confirmation, say), then nothing
// held, but for each popup: at the first poll after one of its delays the
// screen is copied and A is held. Throws ScriptEnded after 500 popups, so a
// run-away loop ends.
Outcome RunRecorded(const std::function<int()>& operation, const std::vector<Held>& first = {});

// The same in a child process that has given up root's privileges (becoming
// nobody), so that file modes stop it as they stop a user. ran is false when
// the privileges cannot be dropped. Give the files it works on to that user
// with GiveToUnprivileged first. The given polls come first, as for RunRecorded.
Outcome RunUnprivileged(const std::function<int()>& operation, const std::vector<Held>& first = {});
bool CanRunUnprivileged();
void GiveToUnprivileged(const std::string& path);

// A popup that was expected: its size and its text, and whether it is an
// "Error" message or a question (recorded with Cancel selected).
struct Message {
    int width, height;
    std::string text;
    bool question = false;
    const char* title = "Error";
};
// The "Error" popups for fixed texts and for texts that hold a path, the
// 150 x 100 question, and a message of the fixed-text size with another title.
Message Fixed(const std::string& text);
Message WithPath(const std::string& text);
Message Question(const std::string& text);
Message Titled(const char* title, const std::string& text);

// Passes when the outcome showed exactly these popups, in this order, each
// with its buttons in the help bar's row.
testing::AssertionResult ShowedMessages(const Outcome& outcome,
                                        const std::vector<Message>& expected);

// Passes when the screen, while a popup waited, was the screen before
// everywhere around the centred popup of the message's size and the help
// bar's row (which shows the popup's buttons): nothing that was drawn before
// the message shows beside it.
testing::AssertionResult ShowedOver(const std::vector<Uint8>& shown,
                                    const std::vector<Uint8>& before, const Message& message);
