#include "keyboard/text_entry.h"

#include "dialogs/popup.h"
#include "input/buttons.h"
#include "input/key_source.h"
#include "keyboard/chord_keyboard.h"
#include "keyboard/key_table.h"
#include "screen/display.h"
#include "screen/utf8.h"

#include <algorithm>
#include <cstdio>

namespace {

enum class Edit { Continue, Finish };

// Applies one frame's code to the text by the editing rules. The text never
// holds more than capacity bytes. A typed character is one byte, but a given
// name may hold longer UTF-8 characters: backspace removes the whole last
// one, so that no name is left with half a character.
Edit ApplyCode(std::string& text, int capacity, int code) {
    if (code >= FirstPrintable) {
        if (static_cast<int>(text.size()) < capacity)
            text.push_back(static_cast<char>(code));
        else if (!text.empty())
            text.back() = static_cast<char>(code);
    } else if (code == CodeBackspace) {
        if (!text.empty())
            text.erase(CharacterStart(text, text.size()));
    } else if (code == CodeClear) {
        text.clear();
    } else if (code == CodeEnter || code == CodeStart) {
        return Edit::Finish;
    }
    return Edit::Continue;
}

// The field: the visibleChars characters before the cursor (or the text from
// its start while the cursor is within the first visibleChars), then the
// cursor cell, white on red: the character under the cursor when the text is
// full, a blank otherwise. Only the field's own rectangle is cleared.
void DrawField(const std::string& text, int capacity, int visibleChars, int popupWidth) {
    int n = static_cast<int>(text.size());
    int p = std::min(n, capacity - 1);
    int from = p > visibleChars ? p - visibleChars : 0;
    std::string window = text.substr(from, visibleChars);

    int y = LineHeight + 20;
    SDL_Rect field = Box(20, y, popupWidth - 30, LineHeight);
    SDL_FillRect(Screen, &field, SDL_MapRGB(Screen->format, 0, 0, 0));
    BlitText(RenderShaded(MainFont, window.c_str(), White, Black), 20, y);
    int w = TextWidth(MainFont, window.c_str());

    std::string cursor = p < n ? text.substr(p, 1) : " ";
    BlitText(RenderShaded(MainFont, cursor.c_str(), White, Red), 20 + w, y);
}

} // namespace

int EditText(int popupWidth, int popupHeight, int capacity, int visibleChars, const char* title,
             const char* initialText, std::string& output) {
    if (RefuseTooLarge(popupWidth, popupHeight))
        return 0;
    Surface saved = SaveScreen();
    DrawPopupFrame(5, 5, popupWidth, popupHeight, title);

    std::string pictures = HomeDir + "/graphics/";
    LoadKeyboardImages(pictures.c_str());
    SetKeyboardSurface(Screen);
    SetKeyboardOffset(-10, -10);

    std::string text(initialText);
    if (static_cast<int>(text.size()) > capacity - 1)
        text.resize(std::max(capacity - 1, 0));

    WaitButtonsReleased();
    TakeHeldChordKeys();
    for (;;) {
        FrameDelay(10);
        Edit edit = ApplyCode(text, capacity, ReadChordKey());
        DrawField(text, capacity, visibleChars, popupWidth);
        DrawKeyboard();
        SDL_Flip(Screen);
        SDL_PumpEvents();
        if (edit == Edit::Finish)
            break;
    }
    output = text;

    FreeKeyboardImages();
    RestoreScreen(std::move(saved));
    WaitButtonsReleased();
    return 1;
}
