/*
 * Runs an operation with scripted keys, answers the popups it opens with A and keeps a copy of the
 * screen as each popup showed it. RunRecorded does this in the current process through the hooks
 * and Current; RunInChild does it in a fork without root's privileges and brings the outcome back
 * over a pipe. ShowedMessages then draws each expected popup in the same way and compares the
 * pixels, so no stored pictures are needed. Current is shared, so one recorded run must end before
 * another begins.
 */
#include "support/popup_record.h"

#include "dialogs/help.h"
#include "dialogs/message.h"
#include "input/key_source.h"
#include "screen/display.h"
#include "support/screen_copy.h"

#include <ftw.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace {

constexpr uid_t Nobody = 65534;
constexpr int MaxPopups = 500;

struct Recorder {
    std::vector<Held> first;
    size_t next = 0;
    bool delayed = false;  // a delay came since the last poll: a popup waits in its loop
    bool answered = false; // the last poll held A
    std::vector<std::vector<Uint8>>* popups = nullptr;
};
Recorder Current;

// A popup polls after a delay; the polls without one (a copy asking whether
// to go on, a wait for the buttons to be let go) see nothing held. A is let
// go for one poll after each answer, so the next A is a new press.
const Uint8* RecordedKeys() {
    // Cleared at each poll, so the next poll counts as a waiting popup only after another delay.
    bool delayed = Current.delayed;
    Current.delayed = false;
    // The given states are played first, with or without a delay, and no screen is kept for them.
    if (Current.next < Current.first.size())
        return KeysFor(Current.first[Current.next++]);
    // With a delay before each poll, the first gives A, the second nothing, and the third A again
    // for the next popup.
    if (!delayed || Current.answered) {
        Current.answered = false;
        return KeysFor({});
    }
    // Ends an operation whose popups never stop: the 501st throws instead of being answered.
    if (Current.popups->size() >= MaxPopups)
        throw ScriptEnded();
    // Copied before A is returned, while the popup is still on the screen.
    Current.popups->push_back(ScreenBytes());
    Current.answered = true;
    return KeysFor({A});
}

void RecordedDelay(Uint32 ms) {
    AdvanceClock(ms);
    Current.delayed = true;
}

// A destructor does this so that the hooks also go when the operation throws, as ScriptEnded does.
struct HooksReset {
    ~HooksReset() { ResetInputHooks(); }
};

bool DropPrivileges() {
    if (getuid() != 0)
        return true;
    // The user goes last, because without root the process could no longer change its groups.
    return setgroups(0, nullptr) == 0 && setgid(Nobody) == 0 && setuid(Nobody) == 0;
}

// A write may take fewer bytes than asked for, so the loop goes on from where the last one
// stopped.
bool WriteAll(int fd, const void* data, size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        ssize_t n = write(fd, p, size);
        if (n <= 0)
            return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Reads until read gives 0, which a pipe does once every write end is closed.
std::string ReadAll(int fd) {
    std::string data;
    char buffer[65536];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0)
        data.append(buffer, static_cast<size_t>(n));
    return data;
}

// Runs the operation in a child process without root's privileges and sends
// back the result and the popups' screens; exit status 2 when it cannot drop them.
Outcome RunInChild(const std::function<int()>& operation, const std::vector<Held>& first) {
    Outcome outcome;
    int pipeFds[2];
    if (pipe(pipeFds) != 0) {
        outcome.ran = false;
        return outcome;
    }
    fflush(stdout);
    pid_t child = fork();
    if (child == 0) {
        close(pipeFds[0]);
        if (!DropPrivileges())
            _exit(2);
        Outcome inside = RunRecorded(operation, first);
        // The pipe carries two ints, the result and the number of popups, then the screens one
        // after another without lengths, as all have the same size.
        int header[2] = {inside.result, static_cast<int>(inside.popups.size())};
        bool ok = WriteAll(pipeFds[1], header, sizeof header);
        for (const auto& popup : inside.popups)
            ok = ok && WriteAll(pipeFds[1], popup.data(), popup.size());
        // _exit does not flush stdio, so this is done by hand; it also skips the exit handlers and
        // static destructors copied from the parent.
        fflush(stdout);
        _exit(ok ? 0 : 1);
    }
    // While the parent held its own write end, ReadAll would never see the end of the data.
    close(pipeFds[1]);
    // Read before waiting: a child blocked on a full pipe would never exit, and the parent would
    // wait for it forever.
    std::string data = ReadAll(pipeFds[0]);
    close(pipeFds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || data.size() < 2 * sizeof(int)) {
        outcome.ran = false;
        return outcome;
    }
    int header[2];
    memcpy(header, data.data(), sizeof header);
    outcome.result = header[0];
    size_t screenSize = ScreenBytes().size();
    for (int i = 0; i < header[1]; i++) {
        // With 4-byte ints the first screen starts at byte 8 and the second at 8 + screenSize.
        size_t at = sizeof header + i * screenSize;
        if (at + screenSize > data.size())
            break;
        outcome.popups.emplace_back(data.begin() + at, data.begin() + at + screenSize);
    }
    return outcome;
}

int GiveOne(const char* path, const struct stat*, int, struct FTW*) {
    // lchown changes a symbolic link itself, not its target. A result other than 0 stops the walk.
    return lchown(path, Nobody, Nobody) == 0 ? 0 : 1;
}

// The rows of the centred popup of the given size, as bytes of a screen copy.
std::vector<Uint8> PopupArea(const std::vector<Uint8>& screen, int width, int height) {
    std::vector<Uint8> area;
    // The popup is centred: one 100 pixels narrower than the screen starts at x = 50. Each pixel
    // takes two bytes.
    int x = (ScreenWidth - width) / 2, y = (ScreenHeight - height) / 2;
    size_t pitch = ScreenWidth * 2;
    for (int row = y; row < y + height; row++) {
        auto begin = screen.begin() + row * pitch + x * 2;
        area.insert(area.end(), begin, begin + width * 2);
    }
    return area;
}

// The help bar's row, where a popup shows its buttons while it waits.
std::vector<Uint8> HelpRow(const std::vector<Uint8>& screen) {
    size_t pitch = ScreenWidth * 2;
    return std::vector<Uint8>(screen.begin() + HelpY * pitch, screen.end());
}

} // namespace

Outcome RunRecorded(const std::function<int()>& operation, const std::vector<Held>& first) {
    Outcome outcome;
    HooksReset reset;
    Current = Recorder();
    Current.first = {Held{}, Held{}}; // settle: nothing is down from before
    // Points into the local outcome, so the hooks must be gone once this returns; reset sees to
    // that.
    Current.popups = &outcome.popups;
    ResetClock();
    SetInputHooks({RecordedKeys, RecordedDelay, ScriptedClock});
    PollButtons();
    PollButtons();
    ForgetQuitRequest(); // one that an earlier test left
    Current.first = first;
    Current.next = 0;
    outcome.result = operation();
    return outcome;
}

// An operation that only returns 1 tries out the fork, the loss of privileges and the pipe,
// without any popup.
bool CanRunUnprivileged() {
    Outcome outcome = RunInChild([] { return 1; }, {});
    return outcome.ran && outcome.result == 1;
}

Outcome RunUnprivileged(const std::function<int()>& operation, const std::vector<Held>& first) {
    return RunInChild(operation, first);
}

void GiveToUnprivileged(const std::string& path) {
    // Without root the child keeps the same user, so nothing needs to change hands. FTW_PHYS keeps
    // the walk from following links out of the tree.
    if (getuid() == 0)
        nftw(path.c_str(), GiveOne, 16, FTW_PHYS);
}

Message Fixed(const std::string& text) {
    return {ErrorWidth, ErrorHeight, text};
}

Message WithPath(const std::string& text) {
    return {PathErrorWidth, PathErrorHeight, text};
}

Message Question(const std::string& text) {
    // The true marks a question, which ShowedMessages draws with AskConfirm instead of
    // ShowMessage.
    return {150, 100, text, true};
}

Message Titled(const char* title, const std::string& text) {
    return {ErrorWidth, ErrorHeight, text, false, title};
}

testing::AssertionResult ShowedMessages(const Outcome& outcome,
                                        const std::vector<Message>& expected) {
    // Checked first, so that the index below is valid in both lists.
    if (outcome.popups.size() != expected.size())
        return testing::AssertionFailure()
               << outcome.popups.size() << " popups shown, " << expected.size() << " expected";
    for (size_t i = 0; i < expected.size(); i++) {
        const Message& m = expected[i];
        // The popup covers its whole area, so what lay below it does not matter.
        Outcome reference = RunRecorded([&] {
            return m.question ? AskConfirm(m.width, m.height, m.text.c_str())
                              : ShowMessage(m.width, m.height, m.title, m.text.c_str());
        });
        // The reference must itself have shown exactly one popup before its first screen can be
        // used.
        if (reference.popups.size() != 1 ||
            PopupArea(reference.popups[0], m.width, m.height) !=
                PopupArea(outcome.popups[i], m.width, m.height) ||
            HelpRow(reference.popups[0]) != HelpRow(outcome.popups[i]))
            return testing::AssertionFailure()
                   << "popup " << i + 1 << " is not the " << m.width << " x " << m.height
                   << (m.question ? " question" : std::string(" \"") + m.title + "\" popup")
                   << " with \"" << m.text << "\"";
    }
    return testing::AssertionSuccess();
}

// Checks the opposite of ShowedMessages: that the screen around the popup stayed as it was before.
testing::AssertionResult ShowedOver(const std::vector<Uint8>& shown,
                                    const std::vector<Uint8>& before, const Message& message) {
    if (shown.size() != before.size())
        return testing::AssertionFailure() << "screens of different sizes";
    int x = (ScreenWidth - message.width) / 2, y = (ScreenHeight - message.height) / 2;
    int changed = 0;
    for (int row = 0; row < ScreenHeight; row++)
        for (int column = 0; column < ScreenWidth; column++) {
            // The rows from HelpY down count as inside, since the popup puts its buttons there.
            bool inside = (column >= x && column < x + message.width && row >= y &&
                           row < y + message.height) ||
                          row >= HelpY;
            size_t at = (row * ScreenWidth + column) * 2;
            if (!inside && (shown[at] != before[at] || shown[at + 1] != before[at + 1]))
                changed++;
        }
    if (changed > 0)
        return testing::AssertionFailure()
               << changed << " pixels around the \"" << message.text << "\" popup changed";
    return testing::AssertionSuccess();
}
