// The browser run for thousands of frames on seeded random button states, in a
// sandbox of awkward files. The panes are kept inside the sandbox by the
// button stream itself, never by touching the browser: a frame that could
// take a pane out of it (up from its top, A on "../" there) is not offered.
// A launch (A with Select) is never offered either. TRAVOK_SOAK_FRAMES and
// TRAVOK_SOAK_SEED set the length and the seed; the seed is printed so a
// failure can be replayed.

#include "app/browser.h"
#include "input/buttons.h"
#include "input/key_source.h"
#include "support/capture.h"
#include "support/key_script.h"
#include "support/scratch_dir.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <map>
#include <random>
#include <string>

namespace {

struct Soak {
    std::mt19937 random;
    Held held;
    bool browserPoll = false; // the next poll is the one of a browser frame
    const Browser* browser = nullptr;
    std::string top; // the panes' highest directory
};

Soak* Current = nullptr;

Button AnyButton(std::mt19937& random) {
    // Face and direction buttons often, Start and Select now and then.
    static const Button weighted[] = {Up, Down, Down, Left, Right, A,     A,      B,     B,
                                      X,  Y,    Y,    L,    R,     Start, Select, Select};
    return weighted[std::uniform_int_distribution<int>(0, std::size(weighted) - 1)(random)];
}

bool Has(const Held& held, Button b) {
    for (Button h : held)
        if (h == b)
            return true;
    return false;
}

void Drop(Held& held, Button b) {
    Held kept;
    for (Button h : held)
        if (h != b)
            kept.push_back(h);
    held = kept;
}

// What the next poll sees: mostly the buttons of the previous poll, often
// nothing, sometimes one or two new ones.
Held NextState(Soak& soak) {
    std::uniform_real_distribution<double> chance(0, 1);
    if (chance(soak.random) < 0.35) {
        double roll = chance(soak.random);
        soak.held.clear();
        if (roll > 0.4)
            soak.held.push_back(AnyButton(soak.random));
        if (roll > 0.8)
            soak.held.push_back(AnyButton(soak.random));
    }
    Held state = soak.held;
    if (Has(state, Select))
        Drop(state, A);
    if (soak.browserPoll) {
        soak.browserPoll = false;
        // A and B act on the pane and entry as they are after this frame's
        // moves, Start's step down after a mark among them; take them only
        // in a frame without moves.
        bool moves = Has(state, Up) || Has(state, Down) || Has(state, Left) || Has(state, Right) ||
                     Has(state, Start);
        const Pane& pane = soak.browser->panes[soak.browser->focusedPane];
        std::string entry = SelectedName(pane);
        bool atTop = pane.path == soak.top;
        bool select = Has(state, Select);
        bool enterGoesUp = !select && entry == "../";
        if (moves || (atTop && !select))
            Drop(state, B);
        if (moves || (atTop && enterGoesUp))
            Drop(state, A);
        if (enterGoesUp && Has(state, A)) // up with A, then up again with B
            Drop(state, B);
    }
    return state;
}

const Uint8* SoakKeys() {
    return KeysFor(NextState(*Current));
}

// Sizes and times of everything below a directory, but for one entry of it.
std::map<std::string, std::string> Listing(const std::string& dir, const std::string& skip) {
    std::map<std::string, std::string> listing;
    DIR* d = opendir(dir.c_str());
    if (!d)
        return listing;
    while (dirent* e = readdir(d)) {
        std::string name = e->d_name;
        if (name == "." || name == ".." || name == skip)
            continue;
        std::string path = dir + "/" + name;
        struct stat st;
        if (lstat(path.c_str(), &st) != 0)
            continue;
        listing[path] = std::to_string(st.st_size) + " " + std::to_string(st.st_mtime) + " " +
                        std::to_string(st.st_mode);
        if (S_ISDIR(st.st_mode))
            for (auto& below : Listing(path, ""))
                listing.insert(below);
    }
    closedir(d);
    return listing;
}

unsigned long EnvNumber(const char* name, unsigned long fallback) {
    const char* value = getenv(name);
    return value && *value ? strtoul(value, nullptr, 10) : fallback;
}

void MakeSandbox(const ScratchDir& dir, const std::string& play) {
    dir.Dir(play + "/docs/old/older");
    dir.Dir(play + "/empty");
    dir.Dir(play + "/with blank");
    dir.Dir(play + "/caf\xE9");
    dir.File(play + "/docs/notes.txt", "notes\n");
    dir.File(play + "/docs/old/letter", std::string(3000, 'l'));
    dir.File(play + "/docs/old/older/deep", "deep");
    dir.File(play + "/it's \"quoted\"", "q");
    dir.File(play + "/abc\xE3", "bad utf-8");
    dir.File(play + "/big", std::string(1 << 20, 'b') + "tail");
    dir.File(play + "/empty file");
    dir.Link("..", play + "/docs/up");
    dir.Link("notes.txt", play + "/docs/note-link");
    dir.Link("nowhere", play + "/dangling");
    mkfifo((dir / (play + "/fifo")).c_str(), 0644);
    // Modes stop nothing for root; for anyone else one directory is read-only.
    if (geteuid() != 0) {
        dir.Dir(play + "/read-only");
        dir.File(play + "/read-only/kept", "kept");
        chmod((dir / (play + "/read-only")).c_str(), 0555);
    }
}

TEST(Soak, RandomButtonsStayInTheSandboxAndEndCleanly) {
    unsigned long frames = EnvNumber("TRAVOK_SOAK_FRAMES", 3000);
    unsigned long seed = EnvNumber("TRAVOK_SOAK_SEED", static_cast<unsigned long>(time(nullptr)));
    printf("soak seed: %lu, frames: %lu\n", seed, frames);
    SCOPED_TRACE(testing::Message() << "replay with TRAVOK_SOAK_SEED=" << seed);

    // parent/ holds a canary and moat/; the panes stay in moat/play, so a
    // typed name with one ".." still lands inside moat/.
    ScratchDir parent;
    parent.File("canary", "must stay");
    const std::string play = "moat/play";
    MakeSandbox(parent, play);
    auto before = Listing(parent.Path(), "moat");
    auto homeBefore = Listing(HomeDir, "");

    ASSERT_EQ(chdir((parent / play).c_str()), 0);
    Browser browser;
    Soak soak{std::mt19937(seed), {}, false, &browser, ""};
    Current = &soak;
    std::string output, escaped;
    {
        StdoutCapture out;
        StartBrowser(browser);
        soak.top = browser.panes[0].path;
        ResetClock();
        SetInputHooks({SoakKeys, AdvanceClock, ScriptedClock});
        for (unsigned long frame = 0; frame < frames && escaped.empty(); frame++) {
            soak.browserPoll = true;
            // After a quit the browser starts afresh, as the program does,
            // in the folder it was started in: the one it was in may be gone.
            if (RunFrame(browser) == FrameResult::Quit && chdir(soak.top.c_str()) == 0)
                StartBrowser(browser);
            for (const Pane& pane : browser.panes)
                if (pane.path.compare(0, soak.top.size(), soak.top) != 0)
                    escaped = "frame " + std::to_string(frame) + ": " + pane.path;
        }
        ResetInputHooks();
        output = out.Text();
    }
    // What the run did, by the first word of each output line.
    std::map<std::string, int> done;
    for (size_t at = 0; at < output.size();) {
        size_t end = output.find('\n', at);
        std::string line = output.substr(at, end - at);
        done[line.substr(0, line.find(' '))]++;
        at = end == std::string::npos ? output.size() : end + 1;
    }
    for (const auto& [word, count] : done)
        printf("  %s %d\n", word.c_str(), count);
    Current = nullptr;
    (void)!chdir(HomeDir.c_str());
    EXPECT_EQ(escaped, "") << "a pane left the sandbox; the last lines:\n"
                           << output.substr(output.size() > 600 ? output.size() - 600 : 0);

    EXPECT_EQ(Listing(parent.Path(), "moat"), before) << "something outside the sandbox changed";
    EXPECT_EQ(Listing(HomeDir, ""), homeBefore) << "the program's own folder changed";
}

} // namespace
