#include "keyboard/text_entry.h"

#include "dialogs/help.h"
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

// What the field shows: the whole characters just before the cursor, at most
// visibleChars of them and no more than fit into the field together with the
// cursor cell; then the cursor cell: the character under the cursor when the
// text is full, a blank otherwise. The name itself keeps every character.
struct Field {
    std::string window, cursor;
    int windowWidth = 0;
};

Field LayOutField(const std::string& text, int capacity, int visibleChars, int popupWidth) {
    size_t n = text.size();
    size_t p = std::min(n, static_cast<size_t>(capacity - 1));
    Field field;
    field.cursor = p < n ? text.substr(p, 1) : " ";
    int room = popupWidth - 30 - TextWidth(MainFont, field.cursor.c_str());

    // starts[k - 1] is where the k characters before the cursor begin.
    std::vector<size_t> starts;
    for (size_t from = p; from > 0 && static_cast<int>(starts.size()) < visibleChars;) {
        from = CharacterStart(text, from);
        starts.push_back(from);
    }
    // Each window is measured whole, since kerning joins neighbours; from
    // the longest down, a long name takes a few measures.
    for (size_t k = starts.size(); k > 0; k--) {
        std::string window = text.substr(starts[k - 1], p - starts[k - 1]);
        int width = TextWidth(MainFont, window.c_str());
        if (width <= room) {
            field.window = std::move(window);
            field.windowWidth = width;
            break;
        }
    }
    return field;
}

// The window white on black, then the cursor cell white on red. Only the
// field's own rectangle is cleared.
void DrawField(const Field& field, int popupWidth) {
    int y = LineHeight + 20;
    SDL_Rect box = Box(20, y, popupWidth - 30, LineHeight);
    SDL_FillRect(Screen, &box, SDL_MapRGB(Screen->format, 0, 0, 0));
    BlitText(RenderShaded(MainFont, field.window.c_str(), White, Black), 20, y);
    BlitText(RenderShaded(MainFont, field.cursor.c_str(), White, Red), 20 + field.windowWidth, y);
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
    HelpShown help(TextEntryHelp);
    DrawPopupFrame(5, 5, popupWidth, popupHeight, title);
    SetKeyboardSurface(Screen);
    SetKeyboardOffset(-10, -10);

    std::string text(initialText);
    if (static_cast<int>(text.size()) > capacity - 1)
        text.resize(std::max(capacity - 1, 0));
    const std::string initial = text;
    // Laid out again only when a key changed the text.
    std::string laidOut = text;
    Field field = LayOutField(text, capacity, visibleChars, popupWidth);

    WaitButtonsReleased();
    TakeHeldChordKeys();
    for (;;) {
        FrameDelay(10);
        Edit edit = ApplyCode(text, capacity, ReadChordKey());
        if (text != laidOut) {
            field = LayOutField(text, capacity, visibleChars, popupWidth);
            laidOut = text;
        }
        DrawField(field, popupWidth);
        DrawKeyboard();
        SDL_Flip(Screen);
        SDL_PumpEvents();
        if (edit == Edit::Finish)
            break;
        if (QuitRequested()) {
            text = initial; // the safe answer: the name as it was
            break;
        }
    }
    output = text;

    FreeKeyboardImages();
    RestoreScreen(std::move(saved));
    WaitButtonsReleased();
    return 1;
}
