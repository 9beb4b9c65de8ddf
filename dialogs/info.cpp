#include "dialogs/info.h"

#include "dialogs/help.h"
#include "dialogs/popup.h"
#include "input/buttons.h"
#include "screen/display.h"
#include "screen/format.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <ctime>
#include <memory>

extern char** environ;

namespace {

bool IsSeparator(char c) {
    return c == ' ' || c == '\t' || c == '\n';
}

struct PipeClose {
    void operator()(FILE* f) const { pclose(f); }
};
using CommandPipe = std::unique_ptr<FILE, PipeClose>;

// The standard output of a program started without a shell. Going away
// closes the pipe and then waits for the program.
struct ChildOutput {
    FILE* out = nullptr;
    pid_t pid = -1;

    ChildOutput() = default;
    ChildOutput(const ChildOutput&) = delete;
    ChildOutput& operator=(const ChildOutput&) = delete;
    ~ChildOutput() {
        if (out)
            fclose(out);
        if (pid > 0)
            waitpid(pid, nullptr, 0);
    }
};

// Starts the program found on PATH with the given arguments, its standard
// output on a pipe. Returns 1 when it runs, 0 when it cannot be started.
int StartProgram(const char* const argv[], ChildOutput& child) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return 0;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    int failed = posix_spawnp(&child.pid, argv[0], &actions, nullptr,
                              const_cast<char* const*>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (failed) {
        child.pid = -1;
        close(fds[0]);
        return 0;
    }
    child.out = fdopen(fds[0], "r");
    if (!child.out) {
        close(fds[0]);
        return 0;
    }
    return 1;
}

} // namespace

int SplitFields(const char* line, char (*fields)[FieldSize], int maxFields) {
    if (maxFields <= 0)
        return 0;
    int count = 0;
    const char* s = line;
    while (*s) {
        char* slot = fields[count];
        int n = 0;
        for (; *s && !IsSeparator(*s); s++)
            if (n < FieldSize - 1)
                slot[n++] = *s;
        slot[n] = '\0';
        if (++count == maxFields)
            return count;
        while (IsSeparator(*s))
            s++;
    }
    return count;
}

std::string FileInfoText(const char* path) {
    std::string shown = Format(TextBufferSize, "%s", path);
    // A cut path may name another entry: never show that entry's numbers.
    if (strlen(path) > shown.size())
        return Format(InfoTextSize, "path too long\n%s", shown.c_str());
    struct stat status;
    if (stat(shown.c_str(), &status) != 0)
        return Format(InfoTextSize, "cannot read the status of\n%s", shown.c_str());
    struct tm t = {};
    gmtime_r(&status.st_mtime, &t);
    return Format(InfoTextSize, "%s\n %lld bytes\n %d-%02d-%02d %02d:%02d", shown.c_str(),
                  static_cast<long long>(status.st_size), t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                  t.tm_hour, t.tm_min);
}

void ReadMountFields(FILE* df, Fields& fields) {
    char line[CommandLineSize];
    while (fgets(line, sizeof line, df))
        if (strstr(line, "/mnt"))
            SplitFields(line, fields, FieldCount);
}

void ReadRecord(FILE* in, char (&record)[CommandLineSize]) {
    char piece[CommandLineSize];
    size_t n = fread(piece, 1, sizeof piece - 1, in);
    if (n == 0)
        return;
    piece[n] = '\0';
    memcpy(record, piece, n + 1);
    // The rest is read away, so that the writer never finds its pipe closed.
    while (fread(piece, 1, sizeof piece, in) > 0) {
    }
}

std::string DiskUsageText(const Fields& fields) {
    return Format(CommandLineSize, "Size: %s  Used: %s  Avail: %s\n  %s used", fields[1], fields[2],
                  fields[3], fields[4]);
}

std::string DirectoryTotalText(const char* record, const char* directory) {
    // The size ends at du's tab; the path is split off as the other fields
    // are, so it ends at its first blank, tab or newline.
    const char* tab = strchr(record, '\t');
    Fields fields = {};
    if (!tab || SplitFields(record, fields, FieldCount) < 2)
        return Format(CommandLineSize, "du printed no total for\n%s", directory);
    std::string size(record, tab);
    return Format(CommandLineSize, "%s\n  total %s", fields[1], size.c_str());
}

void ReadDiskFields(Fields& fields) {
    CommandPipe df(popen("df -h", "r"));
    if (df)
        ReadMountFields(df.get(), fields);
}

void ReadDirectoryTotal(const char* directory, char (&record)[CommandLineSize]) {
    record[0] = '\0';
    // With -s the total is du's only record, whatever the path holds.
    const char* const argv[] = {"du", "-s", "-h", "--", directory, nullptr};
    ChildOutput du;
    if (StartProgram(argv, du))
        ReadRecord(du.out, record);
}

int ShowFileInfo(int width, int height, const char* path) {
    if (RefuseTooLarge(width, height))
        return 0;
    Surface saved = SaveScreen();
    HelpShown help(CloseHelp);
    DrawPopupFrame(-1, -1, width, height, "File Info");
    int fx = CentredX(width), fy = CentredY(height);
    std::string text = FileInfoText(path);
    DrawText(Box(fx + 10, fy + LineHeight + 10, width - 20, height - LineHeight - 20),
             text.c_str());
    int okWidth = TextWidth(MainFont, OkLabel);
    DrawOkButton(fx + 5 + (width - okWidth - 10) / 2, 230 - fy - LineHeight);
    SDL_Flip(Screen);
    WaitAcknowledge();
    RestoreScreen(std::move(saved));
    return 1;
}

int ShowDiskInfo(int width, int height, const char* directory) {
    if (RefuseTooLarge(width, height))
        return 0;
    Surface saved = SaveScreen();
    HelpShown help(CloseHelp);
    DrawPopupFrame(-1, -1, width, height, "Disk Info");
    int fx = CentredX(width), fy = CentredY(height);
    const char* reading = "Reading...";
    int readingWidth = TextWidth(MainFont, reading);
    DrawText(
        Box(fx + (width - readingWidth) / 2, fy + height / 2, readingWidth + 10, LineHeight + 10),
        reading);
    SDL_Flip(Screen);
    // Covers "Reading..." off screen; the display shows it until the next flip.
    DrawPopupFrame(-1, -1, width, height, "Disk Info");

    int y1 = fy + LineHeight + 10, h1 = (height - LineHeight - 20) / 2;
    Fields fields = {};
    ReadDiskFields(fields);
    DrawText(Box(fx + 10, y1, width - 20, h1), DiskUsageText(fields).c_str());

    char record[CommandLineSize];
    ReadDirectoryTotal(directory, record);
    DrawText(Box(fx + 10, y1 + h1, width - 20, h1), DirectoryTotalText(record, directory).c_str());

    int okWidth = TextWidth(MainFont, OkLabel);
    DrawOkButton(fx + (width - okWidth) / 2, 230 - fy - LineHeight);
    SDL_Flip(Screen);
    WaitAcknowledge();
    RestoreScreen(std::move(saved));
    return 1;
}

Relist FileInfoCommand(const std::string& directory, const std::string& name) {
    if (name.empty())
        return Relist::Nothing;
    // Joined in full: ShowFileInfo cuts it to 526 bytes and says when it did.
    std::string path = directory + "/" + name;
    ShowFileInfo(FileInfoWidth, FileInfoHeight, path.c_str());
    return Relist::Nothing;
}

Relist DiskInfoCommand(const std::string& directory) {
    ShowDiskInfo(DiskInfoWidth, DiskInfoHeight, directory.c_str());
    return Relist::Nothing;
}
