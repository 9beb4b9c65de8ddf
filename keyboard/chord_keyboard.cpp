#include "keyboard/chord_keyboard.h"

#include "input/buttons.h"
#include "input/key_source.h"
#include "keyboard/key_table.h"
#include "screen/display.h"

#include <SDL_image.h>
#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

// A chord is taken when its first chord key goes down, with the cell the
// direction keys choose at that moment; nothing more is typed until all eight
// chord keys are up together. The cell follows the direction keys on every read.

const char* const KeyboardImageNames[KeyboardImageCount] = {
    "/keys.png",     "/keys_t.png",    "/keys_s.png",    "/keys_c.png",    "/keys_c_t.png",
    "/keys_s_c.png", "/nums.png",      "/nums_t.png",    "/nums_s.png",    "/nums_c.png",
    "/nums_c_t.png", "/nums_s_c.png",  "/keys5_c.png",   "/keys5_c_t.png", "/keys5_s_c.png",
    "/keys4_c.png",  "/keys4_c_t.png", "/keys4_s_c.png",
};

SDL_Surface* KeyboardImages[KeyboardImageCount] = {};
int imagesLoaded = 0;
SDL_Surface* keyboardSurface = nullptr;
KeyboardPoint keyboardOrigin;
int cellColumn = 1;
int cellRow = 1;
int numsBit = 0;
int capsBit = 0;
int chordKeysDown = 0;

namespace {

constexpr Button ChordKeys[] = {A, B, X, Y, L, R, Start, Select};

// The face buttons in the order of their priority, which is also the slot order.
constexpr Button FaceButtons[] = {X, Y, B, A};

bool IsDown(const Uint8* keys, Button button) {
    return keys[ButtonKeys[button]] != 0;
}

int CurrentLayer() {
    return 2 * numsBit + capsBit;
}

// The result of a read that may start a chord, by priority: a face button's
// code, then L and R (which switch the layer and type nothing), Select, Start.
int Chord(const Uint8* keys) {
    for (int slot = SlotX; slot <= SlotA; slot++)
        if (IsDown(keys, FaceButtons[slot]))
            return KeyTable[CurrentLayer()][cellRow][cellColumn][slot];
    if (IsDown(keys, L)) {
        numsBit ^= 1;
        return CodeNothing;
    }
    if (IsDown(keys, R)) {
        capsBit ^= 1;
        return CodeNothing;
    }
    if (IsDown(keys, Select))
        return CodeSelect;
    if (IsDown(keys, Start))
        return CodeStart;
    return CodeNothing;
}

using ImageLoader = decltype(&IMG_Load);

// SDL_image's IMG_Load, or null (with why) when SDL_image cannot be opened.
// It is opened at the first text entry, not linked: it brings the PNG, JPEG,
// TIFF and WebP libraries, and binding them would cost every start for
// pictures that only the text entry shows. It stays open for the run.
ImageLoader OpenImageLoader(std::string& why) {
    static ImageLoader loader = nullptr;
    if (!loader) {
        void* library = dlopen("libSDL_image-1.2.so.0", RTLD_NOW | RTLD_LOCAL);
        if (library)
            loader = reinterpret_cast<ImageLoader>(dlsym(library, "IMG_Load"));
        if (!loader) {
            const char* error = dlerror();
            why = error ? error : "cannot open libSDL_image-1.2.so.0";
        }
    }
    return loader;
}

} // namespace

int LoadKeyboardImages(const char* directory, std::string& problem) {
    if (imagesLoaded)
        return 1;
    std::string missing;
    ImageLoader load = OpenImageLoader(missing);
    Surface loaded[KeyboardImageCount];
    for (int i = 0; i < KeyboardImageCount; i++) {
        std::string path = std::string(directory) + KeyboardImageNames[i];
        if (path.size() > KeyboardPathMax) {
            problem = path + "\n" + strerror(ENAMETOOLONG);
            return 0;
        }
        // A picture that is not there says so in the system's words.
        if (access(path.c_str(), R_OK) != 0) {
            problem = path + "\n" + strerror(errno);
            return 0;
        }
        if (!load) {
            problem = path + "\n" + missing;
            return 0;
        }
        loaded[i].reset(load(path.c_str()));
        if (!loaded[i]) {
            problem = path + "\n" + IMG_GetError();
            return 0;
        }
    }
    for (int i = 0; i < KeyboardImageCount; i++)
        KeyboardImages[i] = loaded[i].release();
    imagesLoaded = 1;
    return 1;
}

void FreeKeyboardImages() {
    if (!imagesLoaded)
        return;
    for (SDL_Surface*& picture : KeyboardImages) {
        SDL_FreeSurface(picture);
        picture = nullptr;
    }
    imagesLoaded = 0;
}

void SetKeyboardSurface(SDL_Surface* surface) {
    keyboardSurface = surface;
    SetKeyboardOffset(0, 0);
}

void SetKeyboardOffset(int dx, int dy) {
    if (!keyboardSurface)
        return;
    keyboardOrigin.x = keyboardSurface->w - KeyboardSize + dx;
    keyboardOrigin.y = keyboardSurface->h - KeyboardSize + dy;
}

void DrawKeyboard() {
    if (!imagesLoaded || !keyboardSurface)
        return;
    int layer = CurrentLayer();
    SDL_Rect at = {static_cast<Sint16>(keyboardOrigin.x), static_cast<Sint16>(keyboardOrigin.y), 0,
                   0};
    SDL_UpperBlit(KeyboardImages[3 * layer + 1], nullptr, keyboardSurface, &at);
    if (cellColumn == 1 && cellRow == 1)
        return;
    SDL_Rect cell = {static_cast<Sint16>(HighlightSize * cellColumn),
                     static_cast<Sint16>(HighlightSize * cellRow), HighlightSize, HighlightSize};
    SDL_Rect to = {static_cast<Sint16>(keyboardOrigin.x + CellPitch * cellColumn),
                   static_cast<Sint16>(keyboardOrigin.y + CellPitch * cellRow), 0, 0};
    SDL_UpperBlit(KeyboardImages[3 * layer + 2], &cell, keyboardSurface, &to);
}

int ReadChordKey() {
    const Uint8* keys = ReadKeyState();
    cellColumn = 1 - IsDown(keys, Left) + IsDown(keys, Right);
    cellRow = 1 - IsDown(keys, Up) + IsDown(keys, Down);

    int result = chordKeysDown ? CodeNothing : Chord(keys);

    chordKeysDown = 0;
    for (Button key : ChordKeys)
        if (IsDown(keys, key))
            chordKeysDown = 1;
    return result;
}

void TakeHeldChordKeys() {
    for (Button key : ChordKeys)
        if (ButtonState.current[key])
            chordKeysDown = 1;
}
