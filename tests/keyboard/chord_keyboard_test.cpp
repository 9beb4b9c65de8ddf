/*
 * Plays scripts of held buttons to the chord keyboard and checks the codes it returns, the layer
 * and cell it ends in, what it draws on Screen and how it loads its pictures. The keyboard's state
 * lives in globals that outlast a single read, so the cases set some of them directly or call
 * SetUp again before they start. Typing tests go through Reads, and two of them compare with the
 * Typed table. Drawing and loading tests mostly write plain-coloured pictures into a scratch
 * directory, load them from there, and work out the expected pixels from the same colour
 * functions.
 */
#include "keyboard/chord_keyboard.h"

#include "keyboard/key_table.h"
#include "screen/display.h"
#include "support/chord_typing.h"
#include "support/key_script.h"
#include "support/literal.h"
#include "support/pixels.h"
#include "support/scratch_dir.h"

#include <SDL_image.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

// Pictures left loaded by one test would make the next LoadKeyboardImages return at once without
// looking at its directory, so TearDown frees them even after tests that loaded none.
class ChordKeyboard : public testing::Test {
  protected:
    void SetUp() override { ResetChordKeyboard(); }
    void TearDown() override { FreeKeyboardImages(); }
};

// Splits the layer number into its two bits: layer 3 gives numsBit 1 and capsBit 1, layer 2 gives
// 1 and 0. Layer() is the inverse.
void SetLayer(int layer) {
    numsBit = layer / 2;
    capsBit = layer % 2;
}

int Layer() {
    return 2 * numsBit + capsBit;
}

// One ReadChordKey per poll of the script.
std::vector<int> Reads(const KeyScript& script) {
    ScopedScript play(script);
    std::vector<int> results;
    // The loop ends only because ReadChordKey uses up polls of the script; the results therefore
    // line up with the script's steps.
    while (PollsLeft() > 0)
        results.push_back(ReadChordKey());
    return results;
}

// Every layer's cells as the keyboard must type them: X, Y, B, A for the cells
// Up+Left, Up, Up+Right, Left, none, Right, Down+Left, Down, Down+Right.
const int32_t Typed[KeyLayers][9][4] = {
    {{',', 'a', 'b', 'c'},
     {'.', 'd', 'e', 'f'},
     {'!', 'g', 'h', 'i'},
     {'-', 'j', 'k', 'l'},
     {8, 'm', 32, 'n'},
     {124, 'o', 'p', 'q'},
     {'(', 'r', 's', 't'},
     {':', 'u', 'v', 'w'},
     {')', 'x', 'y', 'z'}},
    {{'^', 'A', 'B', 'C'},
     {92, 'D', 'E', 'F'},
     {'*', 'G', 'H', 'I'},
     {'_', 'J', 'K', 'L'},
     {8, 'M', 32, 'N'},
     {34, 'O', 'P', 'Q'},
     {'=', 'R', 'S', 'T'},
     {';', 'U', 'V', 'W'},
     {'/', 'X', 'Y', 'Z'}},
    {{0, 21, 0, '1'},
     {14, 22, 0, '2'},
     {12, 23, 0, '3'},
     {9, 24, 12, '4'},
     {8, 25, 32, '5'},
     {19, 26, 13, '6'},
     {15, 27, 16, '7'},
     {18, 28, 17, '8'},
     {'.', 29, '0', '9'}},
    {{',', '(', '.', ')'},
     {34, '<', 39, '>'},
     {'-', '[', '_', ']'},
     {'!', '{', '?', '}'},
     {8, 0, 32, 0},
     {'+', 92, '=', '/'},
     {':', '@', ';', '#'},
     {'~', '$', 96, '%'},
     {'*', '^', 124, '&'}},
};

// The direction keys that choose the cell.
Held DirectionsFor(int column, int row) {
    // The middle column and row add nothing, so cell (1, 1) gives an empty list and (0, 2) gives
    // Left and Down.
    Held held;
    if (column != 1)
        held.push_back(column == 0 ? Left : Right);
    if (row != 1)
        held.push_back(row == 0 ? Up : Down);
    return held;
}

TEST_F(ChordKeyboard, EveryCellAndFaceButtonTypesItsCode) {
    const Button faces[4] = {X, Y, B, A};
    for (int layer = 0; layer < KeyLayers; layer++)
        for (int cell = 0; cell < 9; cell++)
            for (int slot = 0; slot < 4; slot++) {
                // Cells are numbered row by row, as in Typed: cell 5 is column 2, row 1, which
                // means Right alone.
                int column = cell % 3, row = cell / 3;
                Held held = DirectionsFor(column, row);
                held.push_back(faces[slot]);
                SetLayer(layer);
                // The previous script ended with a face button still held. Without clearing that
                // memory this press would count as part of the old chord and read as 0.
                chordKeysDown = 0;
                std::vector<int> got = Reads(KeyScript().Hold(held));
                EXPECT_EQ(got[0], Typed[layer][cell][slot])
                    << "layer " << layer << ", cell (" << column << ", " << row << "), slot "
                    << slot;
                EXPECT_EQ(Layer(), layer);
            }
}

// The cases drop the strongest button one at a time, which shows the order X, Y, B, A, L, R,
// Select, Start. A weaker button has no side effect either: A with L and R types 'n' and leaves
// layer 0 as it was.
TEST_F(ChordKeyboard, ChordKeysCountByPriority) {
    struct Case {
        Held held;
        int result;
        int layerAfter; // from layer 0
    };
    const Case cases[] = {
        {{X, Y, B, A}, 8, 0},
        {{Y, B, A}, 'm', 0},
        {{B, A}, ' ', 0},
        {{A}, 'n', 0},
        {{A, L, R, Start, Select}, 'n', 0},
        {{L, R, Start, Select}, 0, 2},
        {{R, Start, Select}, 0, 1},
        {{Start, Select}, 1, 0},
        {{Select}, 1, 0},
        {{Start}, 2, 0},
        {{}, 0, 0},
        {{Up, Down, Left, Right}, 0, 0},
    };
    for (const Case& c : cases) {
        SetLayer(0);
        chordKeysDown = 0;
        // The loop must take the cases by reference, since the case number is the distance of c
        // from the start of the array.
        EXPECT_EQ(Reads(KeyScript().Hold(c.held))[0], c.result) << "case " << (&c - cases);
        EXPECT_EQ(Layer(), c.layerAfter) << "case " << (&c - cases);
    }
}

// In the first case A types 'n', then B reads as 0 both beside A and alone, because the chord keys
// have not all been up since. After the idle poll B types its space.
TEST_F(ChordKeyboard, NothingMoreUntilAllEightChordKeysAreUp) {
    struct Case {
        const char* what;
        KeyScript script;
        std::vector<int> results;
    };
    const Case cases[] = {
        {"B pressed while A is held",
         KeyScript().Hold({A}).Hold({A, B}).Hold({B}).Idle().Hold({B}),
         {'n', 0, 0, 0, ' '}},
        {"L pressed while A is held",
         KeyScript().Hold({A}).Hold({A, L}).Idle().Hold({L}),
         {'n', 0, 0, 0}},
        {"Start pressed while Y is held", KeyScript().Hold({Y}).Hold({Y, Start}), {'m', 0}},
        {"A pressed while Start is held",
         KeyScript().Hold({Start}, 3).Hold({Start, A}),
         {2, 0, 0, 0}},
        {"direction moved while A is held", KeyScript().Hold({A}).Hold({A, Up, Left}), {'n', 0}},
        {"Select held", KeyScript().Hold({Select}, 2).Idle().Hold({Select}), {1, 0, 0, 1}},
    };
    for (const Case& c : cases) {
        // The fixture's own SetUp runs once per test, not per case. The case that ends by pressing
        // L leaves layer 2, where Y in the centre gives 25 and not the 'm' that the next case
        // expects.
        SetUp();
        EXPECT_EQ(Reads(c.script), c.results) << c.what;
    }
    // The last case: the cell follows the direction keys even while nothing is typed.
    SetUp();
    Reads(KeyScript().Hold({A}).Hold({A, Up, Left}));
    EXPECT_EQ(cellColumn, 0);
    EXPECT_EQ(cellRow, 0);
    EXPECT_EQ(Layer(), 0);
}

// Each step starts from the layer the one before left, so the order matters: from 1, L adds 2 to
// make 3, and R then takes away 1 to leave 2. A press is two polls, down and up, and both read as
// 0.
TEST_F(ChordKeyboard, LTogglesTheDigitsBitAndRTheCapitalsBit) {
    const std::vector<std::pair<Button, int>> steps = {
        {L, 2}, {L, 0}, {R, 1}, {L, 3}, {R, 2}, {L, 0},
    };
    for (auto [button, layer] : steps) {
        EXPECT_EQ(Reads(KeyScript().Press({button})), (std::vector<int>{0, 0}));
        EXPECT_EQ(Layer(), layer) << "after button " << button;
    }
}

TEST_F(ChordKeyboard, OpposedDirectionsCancel) {
    struct Case {
        Held held;
        int column, row;
    };
    const Case cases[] = {
        {{Left, Right}, 1, 1},           {{Up, Down}, 1, 1},
        {{Left, Right, Up}, 1, 0},       {{Up, Down, Right}, 2, 1},
        {{Up, Down, Left, Right}, 1, 1}, {{Down, Left}, 0, 2},
    };
    for (const Case& c : cases) {
        Held held = c.held;
        held.push_back(A);
        chordKeysDown = 0;
        int typed = Reads(KeyScript().Hold(held))[0];
        EXPECT_EQ(cellColumn, c.column) << "case " << (&c - cases);
        EXPECT_EQ(cellRow, c.row) << "case " << (&c - cases);
        // Up, Down and Right leave column 2, row 1, so the index is 3 * 1 + 2 = 5 and A types 'q'.
        // The layer stays 0 since no case presses L or R.
        EXPECT_EQ(typed, Typed[0][3 * c.row + c.column][SlotA]) << "case " << (&c - cases);
    }
}

// Test pictures, each of one colour, except that every cell of a highlight
// sheet has its own colour, so a drawn screen shows which piece was taken.
SDL_Color BackgroundColour(int layer) {
    return {200, static_cast<Uint8>(200 - 40 * layer), 0, 0};
}

SDL_Color SheetColour(int layer, int column, int row) {
    return {static_cast<Uint8>(64 + 32 * column), static_cast<Uint8>(64 + 32 * row),
            static_cast<Uint8>(8 + 40 * layer), 0};
}

// Each fill runs from its cell's corner to the right and bottom edges of the picture, and later
// cells paint over the excess. This needs the row by row order, and it leaves no gap at the edges
// if the size does not divide by three.
void SavePicture(const std::string& path, int size, SDL_Color (*colour)(int layer, int c, int r),
                 int layer) {
    Surface picture(SDL_CreateRGBSurface(SDL_SWSURFACE, size, size, 24, 0xff, 0xff00, 0xff0000, 0));
    int cell = size / 3;
    for (int r = 0; r < 3; r++)
        for (int c = 0; c < 3; c++) {
            SDL_Color k = colour(layer, c, r);
            SDL_Rect at = {static_cast<Sint16>(c * cell), static_cast<Sint16>(r * cell),
                           static_cast<Uint16>(size - c * cell),
                           static_cast<Uint16>(size - r * cell)};
            SDL_FillRect(picture.get(), &at, SDL_MapRGB(picture->format, k.r, k.g, k.b));
        }
    // ASSERT_EQ needs a function that returns void, and a failure leaves only this function, not
    // the test that called it.
    ASSERT_EQ(SDL_SaveBMP(picture.get(), path.c_str()), 0) << path;
}

// The eighteen pictures of the keyboard in a directory: BMP files under the
// PNG names, which IMG_Load reads by their contents.
void MakePictures(const std::string& dir) {
    for (int i = 0; i < KeyboardImageCount; i++) {
        // Pictures come three to a layer, so 0 to 11 serve layers 0 to 3. The last six belong to
        // no layer here and borrow the colours of layer 0.
        int layer = i / 3 < KeyLayers ? i / 3 : 0;
        std::string path = dir + KeyboardImageNames[i];
        if (i % 3 == 2)
            SavePicture(path, 3 * HighlightSize, SheetColour, layer);
        else
            SavePicture(
                path, KeyboardSize, [](int l, int, int) { return BackgroundColour(l); }, layer);
    }
}

// The 150-pixel area in the corner of a 320 x 240 screen starts at (170, 90). Setting the same
// offset twice moves it by 10 and not 20, because an offset replaces the one before.
TEST_F(ChordKeyboard, SurfaceAndOffsetPlaceTheAreaFromTheBottomRightCorner) {
    SetKeyboardSurface(Screen);
    EXPECT_EQ(keyboardOrigin.x, 170);
    EXPECT_EQ(keyboardOrigin.y, 90);
    SetKeyboardOffset(-10, -10);
    SetKeyboardOffset(-10, -10);
    EXPECT_EQ(keyboardOrigin.x, 160);
    EXPECT_EQ(keyboardOrigin.y, 80);
}

TEST_F(ChordKeyboard, DrawsTheBackgroundAndTheChosenCellsHighlight) {
    std::string problem;
    ScratchDir dir;
    MakePictures(dir.Path());
    ASSERT_EQ(LoadKeyboardImages(dir.Path().c_str(), problem), 1);
    ASSERT_EQ(imagesLoaded, 1);
    SetKeyboardSurface(Screen);
    SetKeyboardOffset(-10, -10);

    struct Case {
        int layer, column, row;
    };
    const Case cases[] = {{0, 1, 1}, {0, 0, 0}, {1, 2, 1}, {2, 1, 2}, {3, 2, 2}, {3, 1, 1}};
    for (const Case& c : cases) {
        ClearScreen(Grey);
        SetLayer(c.layer);
        cellColumn = c.column;
        cellRow = c.row;
        DrawKeyboard();
        bool centre = c.column == 1 && c.row == 1;
        // Highlights are 64 pixels wide but only 43 apart, so neighbouring ones would overlap. The
        // last starts at 160 + 86 = 246 and ends at 310, exactly the background's right edge.
        int hx = 160 + 43 * c.column, hy = 80 + 43 * c.row;
        int wrong = 0;
        for (int y = 0; y < ScreenHeight; y++)
            for (int x = 0; x < ScreenWidth; x++) {
                SDL_Color want = Grey;
                if (x >= 160 && x < 310 && y >= 80 && y < 230)
                    want = BackgroundColour(c.layer);
                if (!centre && x >= hx && x < hx + 64 && y >= hy && y < hy + 64)
                    want = SheetColour(c.layer, c.column, c.row);
                // The count goes up only for a wrong pixel, so each case reports its first one and
                // not thousands.
                if (PixelAt(x, y) != OnScreen(want) && wrong++ == 0)
                    ADD_FAILURE() << "layer " << c.layer << ", cell (" << c.column << ", " << c.row
                                  << "): pixel (" << x << ", " << y << ") is " << PixelAt(x, y)
                                  << ", not " << OnScreen(want);
            }
    }
}

TEST_F(ChordKeyboard, LoadsOnceAndFreesOnce) {
    std::string problem;
    ScratchDir dir;
    MakePictures(dir.Path());
    LoadKeyboardImages(dir.Path().c_str(), problem);
    // Loaded already: the directory is not looked at.
    EXPECT_EQ(LoadKeyboardImages("/nonexistent", problem), 1);
    FreeKeyboardImages();
    EXPECT_EQ(imagesLoaded, 0);
    for (SDL_Surface* picture : KeyboardImages)
        EXPECT_EQ(picture, nullptr);
    // A second call must do nothing, since TearDown frees again after tests that have already done
    // so.
    FreeKeyboardImages();
    EXPECT_EQ(imagesLoaded, 0);
}

TEST_F(ChordKeyboard, CommittedPicturesHaveTheKeyboardsSizes) {
    std::string problem;
    ASSERT_EQ(LoadKeyboardImages((HomeDir + "/graphics/").c_str(), problem), 1);
    for (int i = 0; i < KeyboardImageCount; i++) {
        // The third picture of each group is the sheet of 3 x 3 highlights, 192 pixels square; the
        // other two are 150.
        int size = i % 3 == 2 ? 3 * HighlightSize : KeyboardSize;
        EXPECT_EQ(KeyboardImages[i]->w, size) << KeyboardImageNames[i];
        EXPECT_EQ(KeyboardImages[i]->h, size) << KeyboardImageNames[i];
    }
}

TEST_F(ChordKeyboard, APictureThatCannotBeLoadedIsReportedAndNothingIsLoaded) {
    struct Case {
        const char* name;
        bool missing; // otherwise a file IMG_Load cannot read
    };
    const Case cases[] = {{"/keys4_s_c.png", true}, {"/keys.png", true}, {"/nums_s.png", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        MakePictures(dir.Path());
        std::string path = dir.Path() + c.name;
        // MakePictures has already written a good picture here, so it is either removed or
        // overwritten. The + 1 skips the slash that the name begins with.
        if (c.missing)
            unlink(path.c_str());
        else
            dir.File(c.name + 1, "not a picture");
        std::string problem;
        EXPECT_EQ(LoadKeyboardImages(dir.Path().c_str(), problem), 0);
        // The message is the full path, a newline and then the reason, which the next check
        // requires not to be empty.
        EXPECT_EQ(problem.substr(0, path.size() + 1), path + "\n");
        EXPECT_GT(problem.size(), path.size() + 1) << "no reason given";
        EXPECT_EQ(imagesLoaded, 0);
        // Pictures read before the failing one must be given up too, so no pointer may be left
        // set.
        for (SDL_Surface* picture : KeyboardImages)
            EXPECT_EQ(picture, nullptr);
    }
}

// With the 14-character name a directory of 113 makes a path of 127, which loads, and one of 114
// makes 128, which is refused.
TEST_F(ChordKeyboard, PathLongerThan127CharactersIsNotCutButRefused) {
    // The longest names are 14 characters ("/keys5_c_t.png", the first of them).
    ScratchDir scratch;
    for (int length : {113, 114}) {
        std::string dir = scratch.Path() + "/";
        dir += std::string(length - dir.size(), 'd');
        ASSERT_EQ(dir.size(), static_cast<size_t>(length));
        ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
        // The pictures exist in both directories, so the refusal can only come from the length and
        // not from a missing file.
        MakePictures(dir);
        std::string problem;
        if (length == 113) {
            EXPECT_EQ(LoadKeyboardImages(dir.c_str(), problem), 1);
            // Without this the next load would find the pictures already there and return 1
            // without trying the longer path.
            FreeKeyboardImages();
            continue;
        }
        EXPECT_EQ(LoadKeyboardImages(dir.c_str(), problem), 0);
        EXPECT_EQ(problem, dir + "/keys5_c_t.png\nFile name too long");
        EXPECT_EQ(imagesLoaded, 0);
    }
}

} // namespace
