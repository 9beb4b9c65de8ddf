#include "dialogs/message.h"

#include "dialogs/popup.h"
#include "input/buttons.h"
#include "input/key_source.h"

#include <cstdio>

namespace {

// The text box and the button row of a centred message or question.
SDL_Rect TextBox(int width, int height) {
    return Box(CentredX(width) + 10, CentredY(height) + LineHeight + 10, width - 20,
               height - 2 * LineHeight - 20);
}

int ButtonRow(int height) {
    return 230 - CentredY(height) - LineHeight;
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

int ShowMessage(int width, int height, const char* title, const char* text) {
    if (RefuseTooLarge(width, height))
        return 0;
    Surface saved = SaveScreen();
    DrawPopupFrame(-1, -1, width, height, title);
    DrawText(TextBox(width, height), text);
    int okWidth = TextWidth(MainFont, OkLabel);
    DrawOkButton(CentredX(width) + 5 + (width - okWidth - 10) / 2, ButtonRow(height));
    SDL_Flip(Screen);
    WaitAcknowledge();
    RestoreScreen(std::move(saved));
    return 1;
}

int AskConfirm(int width, int height, const char* text) {
    if (RefuseTooLarge(width, height))
        return 0;
    Surface saved = SaveScreen();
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
