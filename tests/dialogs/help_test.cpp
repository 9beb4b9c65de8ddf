#include "dialogs/help.h"

#include "app/browser.h"
#include "dialogs/info.h"
#include "dialogs/message.h"
#include "keyboard/text_entry.h"
#include "screen/display.h"
#include "support/flips.h"
#include "support/font_size.h"
#include "support/key_script.h"
#include "support/scratch_dir.h"
#include "support/screen_copy.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// The help bar's row of a screen copy: from y 230 to the bottom.
std::vector<Uint8> RowOf(const std::vector<Uint8>& screen) {
    return std::vector<Uint8>(screen.begin() + HelpY * ScreenWidth * 2, screen.end());
}

// The row as DrawHelpText leaves it with the text.
std::vector<Uint8> RowWith(const char* text) {
    ClearScreen(Black);
    DrawHelpText(text);
    return RowOf(ScreenBytes());
}

// Each popup shows its buttons in the help bar's row as it first appears, and
// the browser's are back when it has closed, at the smallest and the largest
// font size; each text fits the row.
TEST(HelpWhileWaiting, EachPopupShowsItsButtonsThenTheBrowsersAgain) {
    static ScratchDir dir;
    dir.File("notes.txt", "shopping");
    struct Case {
        const char* what;
        const char* text;
        KeyScript keys;
        std::function<void()> open;
    } cases[] = {
        {"a question", QuestionHelp, KeyScript().Idle(2).Press({B}),
         [] { AskConfirm(150, 100, "delete \"x\"  Ok?"); }},
        {"a message", CloseHelp, KeyScript().Idle(2).Press({A}),
         [] { ShowMessage(120, 80, "Error", "rmdir() failed"); }},
        {"File Info", CloseHelp, KeyScript().Idle(2).Press({B}),
         [] { ShowFileInfo(FileInfoWidth, FileInfoHeight, (dir / "notes.txt").c_str()); }},
        {"Disk Info", CloseHelp, KeyScript().Idle(2).Press({A}),
         [] { ShowDiskInfo(DiskInfoWidth, DiskInfoHeight, dir.Path().c_str()); }},
        {"the text entry", TextEntryHelp, KeyScript().Idle(3).Hold({Start}).Idle(),
         [] {
             std::string typed;
             EditText(210, 70, 256, 35, "Rename", "notes.txt", typed);
         }},
    };
    for (int size : {SmallestFontSize, LargestFontSize}) {
        ScopedFontSize font(size);
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.what << " at " << size << " points");
            EXPECT_LE(TextWidth(SmallFont, c.text), ScreenWidth - HelpX);
            std::vector<Uint8> expected = RowWith(c.text);
            HelpBar bar;
            ClearScreen(Black);
            DrawHelpBar(bar, false);
            std::vector<Uint8> browser = RowOf(ScreenBytes());
            std::vector<std::vector<Uint8>> flips;
            {
                FlipWatch watch([&] { flips.push_back(RowOf(ScreenBytes())); });
                ScopedScript play(c.keys);
                try {
                    c.open();
                } catch (const ScriptEnded&) {
                    ADD_FAILURE() << "it did not close";
                }
            }
            ASSERT_GE(flips.size(), 2u);
            EXPECT_TRUE(flips.front() == expected) << "as it opened";
            EXPECT_TRUE(flips.back() == browser) << "as it closed";
            EXPECT_TRUE(RowOf(ScreenBytes()) == browser) << "after it closed";
        }
    }
}

} // namespace
