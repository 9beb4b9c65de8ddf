#include "keyboard/text_entry.h"

#include "dialogs/message.h"
#include "dialogs/popup.h"
#include "input/buttons.h"
#include "input/key_source.h"
#include "keyboard/chord_keyboard.h"
#include "keyboard/key_table.h"
#include "screen/display.h"
#include "screen/utf8.h"

#include <algorithm>
#include <cstdio>
#include <vector>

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

// The field: the whole characters just before the cursor, at most
// visibleChars of them and no more than fit into the field together with the
// cursor cell; then the cursor cell, white on red: the character under the
// cursor when the text is full, a blank otherwise. The name itself keeps
// every character. Only the field's own rectangle is cleared.
void DrawField(const std::string& text, int capacity, int visibleChars, int popupWidth) {
    size_t n = text.size();
    size_t p = std::min(n, static_cast<size_t>(capacity - 1));
    std::string cursor = p < n ? text.substr(p, 1) : " ";
    int room = popupWidth - 30 - TextWidth(MainFont, cursor.c_str());

    // starts[k - 1] is where the k characters before the cursor begin.
    std::vector<size_t> starts;
    for (size_t from = p; from > 0 && static_cast<int>(starts.size()) < visibleChars;) {
        from = CharacterStart(text, from);
        starts.push_back(from);
    }
    // Each window is measured whole, since kerning joins neighbours; from
    // the longest down, a long name takes a few measures.
    std::string window;
    for (size_t k = starts.size(); k > 0; k--) {
        window = text.substr(starts[k - 1], p - starts[k - 1]);
        if (TextWidth(MainFont, window.c_str()) <= room)
            break;
        window.clear();
    }

    int y = LineHeight + 20;
    SDL_Rect field = Box(20, y, popupWidth - 30, LineHeight);
    SDL_FillRect(Screen, &field, SDL_MapRGB(Screen->format, 0, 0, 0));
    BlitText(RenderShaded(MainFont, window.c_str(), White, Black), 20, y);
    int w = TextWidth(MainFont, window.c_str());
    BlitText(RenderShaded(MainFont, cursor.c_str(), White, Red), 20 + w, y);
}

} // namespace

int EditText(int popupWidth, int popupHeight, int capacity, int visibleChars, const char* title,
             const char* initialText, std::string& output) {
    if (RefuseTooLarge(popupWidth, popupHeight))
        return 0;
    std::string pictures = HomeDir + "/graphics/", problem;
    if (!LoadKeyboardImages(pictures.c_str(), problem)) {
        ShowMessage(PathErrorWidth, PathErrorHeight, "Error", problem.c_str());
        return 0;
    }
    Surface saved = SaveScreen();
    DrawPopupFrame(5, 5, popupWidth, popupHeight, title);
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
        if (QuitRequested()) {
            text = initialText; // the safe answer: the name as it was
            if (static_cast<int>(text.size()) > capacity - 1)
                text.resize(std::max(capacity - 1, 0));
            break;
        }
    }
    output = text;

    FreeKeyboardImages();
    RestoreScreen(std::move(saved));
    WaitButtonsReleased();
    return 1;
}
