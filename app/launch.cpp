// A launch hands the shell one word: the entry's full path in single quotes,
// inside which every byte stands for itself. Blanks, quotes, semicolons,
// dollar signs, backquotes, newlines and bytes that are not UTF-8 therefore
// name the file and never run anything else. Standard output is flushed
// before each exec, so the last lines the program printed come before the
// launched program's own output even into a pipe or a file.

#include "app/launch.h"

#include "dialogs/message.h"
#include "screen/display.h"
#include "screen/format.h"

#include <unistd.h>

#include <cstdio>

const char* ShellPath = "/bin/sh";

namespace {

// The program's start file, run from HomeDir to start it afresh.
constexpr const char* StartFile = "./travok.dge";
constexpr int QuestionWidth = 150;
constexpr int QuestionHeight = 100;

// The text as one single-quoted shell word; a quote in it closes the quotes,
// stands escaped, and opens them again.
std::string QuoteForShell(const std::string& text) {
    std::string word = "'";
    for (char c : text) {
        if (c == '\'')
            word += "'\\''";
        else
            word += c;
    }
    word += "'";
    return word;
}

// Runs after the display was shut down and the shell failed to start.
[[noreturn]] void Relaunch() {
    // Outside HomeDir "./travok.dge" could be some other file: run it only there.
    if (chdir(HomeDir.c_str()) == 0)
        execlp(StartFile, StartFile, static_cast<char*>(nullptr));
    // The display is closed; _exit runs no exit handler that could reach it.
    printf("error: cannot start %s\n", StartFile);
    fflush(stdout);
    _exit(1);
}

} // namespace

void LaunchEntry(const std::string& directory, const std::string& entry, const SavedState* state) {
    std::string question = Format(TextBufferSize, "execute \"%s\"  Ok?", entry.c_str());
    if (!AskConfirm(QuestionWidth, QuestionHeight, question.c_str()))
        return;

    // A cut path would name another file: refuse what the buffer cannot hold.
    std::string path = directory + "/" + entry;
    if (path.size() > static_cast<size_t>(TextBufferSize - 1)) {
        ShowError("path too long");
        return;
    }
    if (state)
        SaveState(*state);
    printf("execute: %s\n", path.c_str());
    (void)!chdir(directory.c_str());
    Shutdown();

    std::string command = QuoteForShell(path);
    fflush(stdout);
    execlp(ShellPath, ShellPath, "-c", command.c_str(), static_cast<char*>(nullptr));
    Relaunch();
}

Relist LaunchCommand(const std::string& directory, const std::string& entry,
                     const SavedState* state) {
    if (!entry.empty())
        LaunchEntry(directory, entry, state);
    return Relist::Nothing;
}
