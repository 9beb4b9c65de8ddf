#include "keyboard/text_entry.h"

#include "keyboard/chord_keyboard.h"
#include "screen/display.h"
#include "support/capture.h"
#include "support/chord_typing.h"
#include "support/key_script.h"
#include "support/literal.h"
#include "support/pixels.h"
#include "support/popup_record.h"
#include "support/scratch_dir.h"
#include "support/screen_copy.h"

#include <SDL_image.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

class TextEntry : public testing::Test {
  protected:
    void SetUp() override { ResetChordKeyboard(); }
    void TearDown() override { FreeKeyboardImages(); }
};

// A script for one dialog: the poll of the wait before the first frame, then
// what the test adds, chord by chord, starting in layer 0.
struct Keys {
    KeyScript script = KeyScript().Idle();
    int layer = 0;

    Keys& Type(const std::string& text) {
        TypeChords(script, text, layer);
        return *this;
    }
    Keys& Press(std::initializer_list<Button> buttons) {
        script.Press(buttons);
        return *this;
    }
    // Start, then the poll of the wait after the dialog.
    Keys& Finish() {
        script.Hold({Start}).Idle();
        return *this;
    }
};

struct Entry {
    int result;
    std::string output;
};

Entry RunEntry(const Keys& keys, const std::string& initial, int capacity = 256) {
    ScopedScript play(keys.script);
    Entry entry = {-1, "untouched"};
    entry.result = EditText(210, 70, capacity, 35, "title", initial.c_str(), entry.output);
    EXPECT_EQ(PollsLeft(), 0) << "the dialog ended early";
    return entry;
}

// Runs the dialog until the script ends, after one more frame with nothing
// held, leaving that frame on Screen.
void RunAndLeaveOpen(const Keys& keys, const std::string& initial, int capacity = 256) {
    KeyScript script = keys.script;
    ScopedScript play(script.Idle());
    std::string output;
    EXPECT_THROW(EditText(210, 70, capacity, 35, "title", initial.c_str(), output), ScriptEnded);
}

// A text of letters that never repeats within a field's width.
std::string Letters(int n, int seed = 0) {
    std::string text;
    for (int i = 0; i < n; i++)
        text += static_cast<char>('a' + (i * 7 + seed) % 26);
    return text;
}

// True when Screen shows the text at (x, y) as the main font renders it,
// white on the background.
testing::AssertionResult ShowsText(int x, int y, const std::string& text, SDL_Color background) {
    Surface want(TTF_RenderUTF8_Shaded(MainFont, text.c_str(), White, background));
    if (!want)
        return testing::AssertionFailure() << "cannot render \"" << text << "\"";
    for (int j = 0; j < want->h; j++)
        for (int i = 0; i < want->w && x + i < ScreenWidth; i++) {
            Uint8 index = static_cast<Uint8*>(want->pixels)[j * want->pitch + i];
            SDL_Color c = want->format->palette->colors[index];
            if (PixelAt(x + i, y + j) != OnScreen(c))
                return testing::AssertionFailure()
                       << "\"" << text << "\" differs at (" << x + i << ", " << y + j << ")";
        }
    return testing::AssertionSuccess();
}

// The field of a 210-pixel popup shows the window, then the cursor cell
// white on red.
void ExpectField(const std::string& window, const std::string& cursor) {
    int y = LineHeight + 20;
    if (!window.empty()) {
        EXPECT_TRUE(ShowsText(20, y, window, Black));
    }
    int w = TextWidth(MainFont, window.c_str());
    EXPECT_TRUE(ShowsText(20 + w, y, cursor, Red));
    EXPECT_LE(w + TextWidth(MainFont, cursor.c_str()), 180) << "past the field";
}

// What the field shows of the text before the cursor: its last characters,
// at most 35, as many as fit into the 180-pixel field with the cursor cell.
std::string Tail(const std::string& before, const std::string& cursor) {
    std::string tail;
    int count = 0;
    for (size_t from = before.size(); from > 0 && count < 35;) {
        do
            from--;
        while (from > 0 && (before[from] & 0xC0) == 0x80);
        std::string longer = before.substr(from);
        if (TextWidth(MainFont, longer.c_str()) + TextWidth(MainFont, cursor.c_str()) > 180)
            break;
        tail = longer;
        count++;
    }
    return tail;
}

TEST_F(TextEntry, EditsAndEndsWithTheText) {
    struct Case {
        const char* what;
        std::string initial;
        Keys keys;
        std::string output;
    };
    const std::string longName = Letters(300);
    const Case cases[] = {
        {"Start at once", "", Keys().Finish(), ""},
        {"Start at once, with a text", "docs", Keys().Finish(), "docs"},
        {"typing", "", Keys().Type("ab cd").Finish(), "ab cd"},
        {"capitals, digits and punctuation", "", Keys().Type("A1_(x)").Finish(), "A1_(x)"},
        {"backspace", "abc", Keys().Type("\b").Finish(), "ab"},
        {"backspace on an empty text", "", Keys().Type("\b\bab").Finish(), "ab"},
        {"backspace takes a whole character", "caf\xC3\xA9", Keys().Type("\b").Finish(), "caf"},
        {"and one of four bytes", "a\xF0\x9F\x98\x80\xE2\x82\xAC", Keys().Type("\b\b").Finish(),
         "a"},
        {"clear, then typing", "abc", Keys().Type("\fxy").Finish(), "xy"},
        {"code 13 ends like Start", "ab", Keys().Type("c\r"), "abc"},
        {"Select does nothing", "a", Keys().Press({Select}).Type("b").Finish(), "ab"},
        {"B only types", "a", Keys().Press({B}).Finish(), "a "},
        {"initial text cut to capacity - 1", longName, Keys().Finish(), longName.substr(0, 255)},
    };
    for (const Case& c : cases) {
        SetUp();
        PaintPattern();
        std::vector<Uint8> before = ScreenBytes();
        Entry entry = RunEntry(c.keys, c.initial);
        EXPECT_EQ(entry.result, 1) << c.what;
        EXPECT_EQ(entry.output, c.output) << c.what;
        EXPECT_EQ(ScreenBytes(), before) << c.what;
        EXPECT_EQ(imagesLoaded, 0) << c.what;
    }
}

TEST_F(TextEntry, TheTextNeverGrowsBeyondCapacity) {
    const std::string typed = Letters(257, 3);
    // The 257th character takes the place of the 256th.
    Entry entry = RunEntry(Keys().Type(typed).Finish(), "");
    EXPECT_EQ(entry.output, typed.substr(0, 255) + typed[256]);
    SetUp(); // the Start that ended the first entry is not seen again
    entry = RunEntry(Keys().Type(Letters(5)).Finish(), "", 3);
    EXPECT_EQ(entry.output, "ahc");
}

TEST_F(TextEntry, FieldShowsTheCharactersBeforeTheCursorAndTheCursorCell) {
    struct Case {
        const char* what;
        std::string initial;
        Keys keys;
        std::string before, cursor; // the text before the cursor, the cursor cell
    };
    const std::string initial300 = Letters(300);
    const std::string typed = Letters(257, 5);
    const std::string full = Letters(255) + "z";
    const std::string fifty = Letters(50), forty = Letters(40, 11);
    std::string e40;
    for (int i = 0; i < 40; i++)
        e40 += "\xC3\xA9";
    const Case cases[] = {
        {"empty", "", Keys(), "", " "},
        {"300 characters given", initial300, Keys(), initial300.substr(0, 255), " "},
        {"30 characters", Letters(30), Keys(), Letters(30), " "},
        {"255 typed", "", Keys().Type(typed.substr(0, 255)), typed.substr(0, 255), " "},
        {"256 typed", "", Keys().Type(typed.substr(0, 256)), typed.substr(0, 255),
         typed.substr(255, 1)},
        {"257 typed", "", Keys().Type(typed), typed.substr(0, 255), typed.substr(256, 1)},
        {"backspace on a full text", full.substr(0, 255), Keys().Type("z\b"), full.substr(0, 255),
         " "},
        {"two backspaces on a full text", full.substr(0, 255), Keys().Type("z\b\b"),
         full.substr(0, 254), " "},
        {"clear on 50, then 40 typed", fifty, Keys().Type("\f" + forty), forty, " "},
        {"narrow characters, 35 at most", std::string(40, 'i'), Keys(), std::string(40, 'i'), " "},
        {"wide characters", std::string(40, 'W'), Keys(), std::string(40, 'W'), " "},
        {"characters of two bytes", "x" + e40, Keys(), "x" + e40, " "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        ClearScreen(Grey);
        RunAndLeaveOpen(c.keys, c.initial);
        ExpectField(Tail(c.before, c.cursor), c.cursor);
        // Nothing is drawn past the field, over the popup's edge and beyond.
        int y = LineHeight + 20;
        EXPECT_TRUE(AllPixels(200, y, 10, LineHeight, {230, 230, 230, 0}));
        EXPECT_TRUE(AllPixels(215, y, 105, LineHeight, Grey));
    }
    // What the rule comes to for a few of them.
    EXPECT_EQ(Tail(std::string(40, 'i'), " ").size(), 35u);
    EXPECT_EQ(Tail(Letters(30), " "), Letters(30));
    EXPECT_LT(Tail(std::string(40, 'W'), " ").size(), 30u);
    EXPECT_LT(Tail(Letters(40), " ").size(), 35u);
    const std::string i34 = std::string(34, 'i');
    EXPECT_EQ(Tail("\xC3\xA9" + i34, " "), "\xC3\xA9" + i34); // 35 characters, 36 bytes
    EXPECT_EQ(Tail("\xC3\xA9i" + i34, " "), "i" + i34);
}

// True when Screen shows the part of the picture at (x, y).
testing::AssertionResult ShowsPicture(int x, int y, const char* name, int px, int py, int w,
                                      int h) {
    Surface picture(IMG_Load((HomeDir + "/graphics" + name).c_str()));
    if (!picture)
        return testing::AssertionFailure() << "cannot load " << name;
    SDL_LockSurface(picture.get());
    const SDL_PixelFormat* f = picture->format;
    for (int j = 0; j < h; j++)
        for (int i = 0; i < w; i++) {
            const Uint8* at = static_cast<const Uint8*>(picture->pixels) +
                              (py + j) * picture->pitch + (px + i) * f->BytesPerPixel;
            Uint32 value = 0;
            memcpy(&value, at, f->BytesPerPixel);
            SDL_Color c;
            SDL_GetRGB(value, f, &c.r, &c.g, &c.b);
            if (PixelAt(x + i, y + j) != OnScreen(c))
                return testing::AssertionFailure()
                       << name << " differs at (" << x + i << ", " << y + j << ")";
        }
    return testing::AssertionSuccess();
}

TEST_F(TextEntry, DrawsThePopupAtTheTopLeftAndTheKeyboardAboveTheBottomRight) {
    const SDL_Color frame = {100, 100, 255, 0};
    ClearScreen(Black);
    // Up and Left held, nothing typed: layer 0 with cell (0, 0) highlighted.
    {
        ScopedScript play(KeyScript().Idle().Hold({Up, Left}));
        std::string output;
        EXPECT_THROW(EditText(210, 70, 256, 35, "title", "", output), ScriptEnded);
    }
    EXPECT_EQ(PixelAt(5, 5), OnScreen(frame));
    EXPECT_EQ(PixelAt(214, 74), OnScreen(frame));
    EXPECT_EQ(PixelAt(4, 5), OnScreen(Black));
    EXPECT_EQ(PixelAt(215, 74), OnScreen(Black));
    EXPECT_TRUE(ShowsPicture(160, 80, "/keys_s.png", 0, 0, 64, 64));
    EXPECT_TRUE(ShowsPicture(224, 80, "/keys_t.png", 64, 0, 86, 150));
    EXPECT_TRUE(AllPixels(310, 80, 10, 150, Black));
    EXPECT_TRUE(AllPixels(160, 230, 150, 10, Black));

    // Layer 3 after L and R, no direction: the background alone.
    SetUp();
    RunAndLeaveOpen(Keys().Press({L}).Press({R}), "");
    EXPECT_TRUE(ShowsPicture(160, 80, "/nums_c_t.png", 0, 0, 150, 150));
}

TEST_F(TextEntry, StaysHiddenUntilSelectIsReleased) {
    ScopedScript play(KeyScript().Hold({Select}, 20).Idle());
    std::string output;
    EXPECT_THROW(EditText(210, 70, 256, 35, "create dir", "", output), ScriptEnded);
    // The first frame, and with it the first flip, came after the 21st poll.
    EXPECT_EQ(PollsTaken(), 21);
    EXPECT_EQ(DelaysTaken(), 1);
}

TEST_F(TextEntry, TheButtonThatOpenedTheEntryIsNotTyped) {
    // Select let go a poll before X or Y, as fingers do: the wait ends on
    // that poll, and the first frame still finds the face button down.
    struct Case {
        Button opener;
        std::string initial;
        std::string typed, output;
    };
    const Case cases[] = {
        {X, "report.txt", "", "report.txt"}, // X in the centre cell is backspace
        {Y, "", "abc", "abc"},               // Y there types "m"
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output);
        SetUp();
        Keys keys;
        keys.script = KeyScript().Hold({Select, c.opener}).Hold({c.opener}, 2).Idle();
        Entry entry = RunEntry(keys.Type(c.typed).Finish(), c.initial);
        EXPECT_EQ(entry.output, c.output);
    }
}

TEST_F(TextEntry, NextEntryKeepsTheLayerAndTheChordThatEndedTheLastOne) {
    Keys first = Keys().Press({L}).Press({R}).Finish(); // ends in layer 3, Start down
    EXPECT_EQ(RunEntry(first, "").output, "");
    EXPECT_EQ(chordKeysDown, 1);
    // The first read sees the chord memory of Start: Up+Left+Y would type "(".
    Keys second;
    second.script.Hold({Up, Left, Y}).Idle().Hold({Up, Left, A}).Idle().Hold({Start}).Idle();
    EXPECT_EQ(RunEntry(second, "").output, ")");
}

TEST_F(TextEntry, RefusesAPopupLargerThanTheScreen) {
    for (auto size : {std::pair<int, int>{321, 70}, {210, 241}}) {
        PaintPattern();
        std::vector<Uint8> before = ScreenBytes();
        ScopedScript play{KeyScript()};
        StdoutCapture out;
        std::string output = "untouched";
        EXPECT_EQ(EditText(size.first, size.second, 256, 35, "title", "x", output), 0);
        EXPECT_EQ(out.Text(), "error: too large popup\n");
        EXPECT_EQ(output, "untouched");
        EXPECT_EQ(ScreenBytes(), before);
        EXPECT_EQ(imagesLoaded, 0);
    }
}

// A quit request while the entry is open ends it with the name as it was, so
// the caller does nothing; the entry never waits for a person then.
TEST_F(TextEntry, AQuitRequestEndsTheEntryWithTheNameUnchanged) {
    Keys keys;
    keys.Type("xyz");
    keys.script.Quit().Idle(2); // the poll that brings it, and that of the closing wait
    ScopedScript play(keys.script);
    std::string output = "untouched";
    EXPECT_EQ(EditText(210, 70, 256, 35, "title", "report.txt", output), 1);
    EXPECT_EQ(output, "report.txt");
    EXPECT_EQ(PollsLeft(), 0);
    EXPECT_EQ(imagesLoaded, 0);
}

// Without its pictures the entry does not open: an "Error" popup names the
// picture and why, and the program goes on with the output untouched.
TEST_F(TextEntry, AMissingPictureIsAMessageAndTheEntryDoesNotOpen) {
    ScratchDir home;
    home.Dir("graphics");
    for (const char* name : KeyboardImageNames)
        if (std::string(name) != "/keys5_c.png")
            home.File(std::string("graphics") + name, ReadFile(HomeDir + "/graphics" + name));
    std::string savedHome = HomeDir;
    HomeDir = home.Path();
    PaintPattern();
    std::vector<Uint8> before = ScreenBytes();
    std::string output = "untouched";
    Outcome out = RunRecorded([&] { return EditText(210, 70, 256, 35, "create dir", "", output); });
    HomeDir = savedHome;
    EXPECT_EQ(out.result, 0);
    EXPECT_TRUE(ShowedMessages(
        out, {WithPath(home.Path() + "/graphics//keys5_c.png\nNo such file or directory")}));
    EXPECT_EQ(output, "untouched");
    EXPECT_EQ(ScreenBytes(), before);
    EXPECT_EQ(imagesLoaded, 0);
}

} // namespace
