#include "dialogs/message.h"

#include "dialogs/help.h"
#include "dialogs/popup.h"
#include "input/buttons.h"
#include "input/key_source.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// The text box and the button row of a centred message or question.
SDL_Rect TextBox(int width, int height) {
    return Box(CentredX(width) + 10, CentredY(height) + LineHeight + 10, width - 20,
               height - 2 * LineHeight - 20);
}

int ButtonRow(int height) {
    return 230 - CentredY(height) - LineHeight;
}

// True when the whole text fits the box: WrapText stops at the box's last line.
bool FitsBox(const SDL_Rect& box, const std::string& text) {
    std::vector<std::string> lines;
    int last = WrapText(box.w, box.h, text.c_str(), lines);
    if (last < 0)
        return true; // not text that can be laid out; shown as it is
    size_t laid = 0;
    for (int i = 0; i <= last; i++)
        laid += lines[i].size();
    size_t breaks = static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
    return laid + breaks == text.size();
}

// The path with only its first and last bytes, kept bytes in all, around "...";
// neither end splits a character.
std::string Shortened(const std::string& path, size_t kept) {
    auto continuation = [&](size_t i) { return (path[i] & 0xC0) == 0x80; };
    size_t head = (kept + 1) / 2;
    while (head > 0 && head < path.size() && continuation(head))
        head--;
    size_t tail = path.size() - kept / 2;
    while (tail < path.size() && continuation(tail))
        tail++;
    return path.substr(0, head) + "..." + path.substr(tail);
}

enum Choice { Cancel = 0, Ok = 1 };

void DrawChoice(int width, int height, Choice selected) {
    int fx = CentredX(width);
    int y = ButtonRow(height);
    int okWidth = TextWidth(MainFont, OkLabel);
    bool ok = selected == Ok;
    DrawLabel(fx + 15, y, ok ? Black : White, ok ? Grey : Red, "Cancel");
    DrawLabel(305 - fx - okWidth, y, ok ? White : Black, ok ? Red : Grey, OkLabel);
}

} // namespace

bool FitsMessage(int width, int height, const std::string& text) {
    return FitsBox(TextBox(width, height), text);
}

int ShowMessage(int width, int height, const char* title, const char* text) {
    if (RefuseTooLarge(width, height))
        return 0;
    Surface saved = SaveScreen();
    HelpShown help(CloseHelp);
    DrawPopupFrame(-1, -1, width, height, title);
    DrawText(TextBox(width, height), text);
    int okWidth = TextWidth(MainFont, OkLabel);
    DrawOkButton(CentredX(width) + 5 + (width - okWidth - 10) / 2, ButtonRow(height));
    SDL_Flip(Screen);
    WaitAcknowledge();
    RestoreScreen(std::move(saved));
    return 1;
}

int MessageHeight(int width, int height, const std::string& text) {
    while (!FitsBox(TextBox(width, height), text) && height + LineHeight <= ScreenHeight)
        height += LineHeight;
    return height;
}

int AskConfirm(int width, int height, const char* text) {
    if (RefuseTooLarge(width, height))
        return 0;
    Surface saved = SaveScreen();
    HelpShown help(QuestionHelp);
    DrawPopupFrame(-1, -1, width, height, "Confirm");
    DrawText(TextBox(width, height), text);
    Choice selected = Cancel;
    DrawChoice(width, height, selected);
    SDL_Flip(Screen);

    // Within one poll Left comes before Right, both before B, and B before A.
    int result;
    for (;;) {
        FrameDelay(10);
        PollButtons();
        const int32_t* fired = ButtonState.fired;
        if (fired[Left] && selected == Ok) {
            selected = Cancel;
            DrawChoice(width, height, selected);
            SDL_Flip(Screen);
        }
        if (fired[Right] && selected == Cancel) {
            selected = Ok;
            DrawChoice(width, height, selected);
            SDL_Flip(Screen);
        }
        if (fired[B]) {
            SDL_PumpEvents();
            result = 0;
            break;
        }
        SDL_PumpEvents();
        if (fired[A]) {
            result = selected;
            break;
        }
        if (QuitRequested()) {
            result = 0; // the safe answer: Cancel
            break;
        }
    }
    RestoreScreen(std::move(saved));
    return result;
}

void ShowError(const char* text) {
    ShowMessage(ErrorWidth, ErrorHeight, "Error", text);
}

void ShowPathError(const char* text) {
    ShowMessage(PathErrorWidth, PathErrorHeight, "Error", text);
}

std::string PathFailureText(const std::string& path, int error, const std::string& heading) {
    return PathReasonText(path, strerror(error), heading);
}

namespace {

// heading, path and reason on lines of their own, the path shortened in the
// middle where that is what it takes to fit the text box of a popup of the
// given size.
std::string FittedPathText(int width, int height, const std::string& path, const std::string& why,
                           const std::string& heading) {
    std::string before = heading.empty() ? "" : heading + "\n";
    std::string reason = "\n" + why;
    SDL_Rect box = TextBox(width, height);
    std::string text = before + path + reason;
    if (FitsBox(box, text))
        return text;
    // The longest shortening that fits: fitting only gets harder with length.
    size_t low = 0, high = path.size();
    while (low < high) {
        size_t mid = (low + high + 1) / 2;
        if (FitsBox(box, before + Shortened(path, mid) + reason))
            low = mid;
        else
            high = mid - 1;
    }
    return before + Shortened(path, low) + reason;
}

constexpr int UnconfirmedWidth = 240;
constexpr int UnconfirmedHeight = 120;

} // namespace

std::string PathReasonText(const std::string& path, const std::string& why,
                           const std::string& heading) {
    return FittedPathText(PathErrorWidth, PathErrorHeight, path, why, heading);
}

void ShowPathFailure(const std::string& path, int error) {
    ShowPathError(PathFailureText(path, error).c_str());
}

void ShowPathReason(const std::string& path, const std::string& reason) {
    ShowPathError(PathReasonText(path, reason).c_str());
}

void ShowUnconfirmed(const std::string& path, const std::string& done, int error) {
    std::string why = done + ", but the card did not confirm it: " + strerror(error);
    ShowMessage(UnconfirmedWidth, UnconfirmedHeight, "Error",
                FittedPathText(UnconfirmedWidth, UnconfirmedHeight, path, why, "").c_str());
}
