// A launch replaces travok with the shell running LaunchScript, a fixed text
// that gets every path as an argument of its own: nothing is pasted into it,
// so blanks, quotes, semicolons, dollar signs, backquotes, newlines and bytes
// that are not UTF-8 name the file and never run anything else. The script
// runs the file in the background, so that it can pass SIGTERM on, with its
// output going through a FIFO to a copy made of tee and cat that writes it on
// to travok's standard output and into the log: the copy ignores SIGPIPE, so
// a closed standard output ends only that branch; it ignores SIGTERM, so that
// it reads until the program's output ends; and its tee runs under a file
// size limit of 1 MiB with SIGXFSZ ignored, so the log stops there while the
// output goes on. A tee that ends before the output does (GNU's, once both
// of its outputs failed) leaves a cat to read the rest, so the program never
// writes into a pipe that nobody reads. Where no FIFO can be made, the
// program's output goes straight to the standard output, without a log. The
// record is written beside the log, and then the script starts travok again
// through its start file.
//
// Standard output is flushed before each exec, so the last lines the program
// printed come before the launched program's own output even into a pipe or
// a file.

#include "app/launch.h"

#include "app/options.h"
#include "app/state.h"
#include "dialogs/message.h"
#include "fs/slot_file.h"
#include "screen/display.h"
#include "screen/format.h"
#include "screen/text.h"
#include "screen/utf8.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

const char* ShellPath = "/bin/sh";

const char* const LaunchLogName = "launch.log";
const char* const LaunchRecordName = "launch.status";

// $1 the directory, $2 the file, $3 travok's folder, $4 the folder of the log
// and the record (empty: none), then travok's options. The record is
// "travok launch 1", the path and the status, each on a line of its own; it
// is written in one go, and the parser takes only one that ends with its
// status line, so a cut one is not read. A TERM that comes
// before the program's process is known is passed on as soon as it is; wait
// returns early for every trapped signal, hence the loop. The copy is waited
// for at most 2 seconds after the program's end: what the program left
// running in the background may keep its output open. The timer is killed
// with SIGKILL: a subshell just forked may not have reset yet the TERM trap it was
// forked with, and would then sleep on and send its USR1. ":" is not used with a
// redirection, since a failed redirection of a special built-in ends the shell.
const char* const LaunchScript = R"(dir=$1 file=$2 home=$3 folder=$4
shift 4
cd "$dir" 2>/dev/null
terms=0 passed=0 pid=
trap 'terms=$((terms + 1)); [ -z "$pid" ] || { kill -TERM "$pid" 2>/dev/null; passed=$terms; }' TERM
trap true USR1
log=/dev/null
if [ -n "$folder" ] && true 2>/dev/null >"$folder/launch.log"; then
    log=$folder/launch.log
fi
exec 3>&1 4<&0
fifo=${TMPDIR:-/tmp}/travok-launch.$$
rm -f "$fifo"
copy=
if mkfifo -m 600 "$fifo" 2>/dev/null; then
    (
        trap '' PIPE TERM XFSZ
        {
            if ulimit -f 2048 2>/dev/null; then tee "$log" || cat >/dev/null; else cat; fi
        } | cat >&3
    ) <"$fifo" >/dev/null 2>&1 4<&- &
    copy=$!
    "$file" >"$fifo" 2>&1 <&4 3>&- 4<&- &
else
    "$file" 2>&1 <&4 3>&- 4<&- &
fi
pid=$!
if [ "$terms" -gt "$passed" ]; then
    kill -TERM "$pid" 2>/dev/null
    passed=$terms
fi
while :; do
    seen=$terms
    wait "$pid"
    status=$?
    [ "$terms" -eq "$seen" ] && break
done
pid=
if [ -n "$copy" ]; then
    (sleep 2; kill -USR1 $$) </dev/null >/dev/null 2>&1 3>&- 4<&- &
    timer=$!
    wait "$copy"
    kill -KILL "$timer" 2>/dev/null
    wait "$timer" 2>/dev/null
    rm -f "$fifo"
fi
if [ -n "$folder" ]; then
    printf 'travok launch 1\n%s\n%d\n' "$file" "$status" >"$folder/launch.status" 2>/dev/null
fi
if [ "$terms" -gt 0 ]; then
    sync
    trap - TERM
    kill -TERM $$
    exit 143
fi
exec 3>&- 4<&-
if cd "$home" 2>/dev/null; then
    [ -x ./travok.dge ] && exec ./travok.dge "$@"
    [ -x ./travok ] && exec ./travok "$@"
fi
echo "error: cannot start ./travok.dge"
exit 1
)";

namespace {

// The program's start file, run from HomeDir to start it afresh.
constexpr const char* StartFile = "./travok.dge";
constexpr int QuestionWidth = 150;
constexpr int QuestionHeight = 100;
constexpr const char* RecordFirstLine = "travok launch 1";
// More of the log's end than the popup can ever show.
constexpr long TailSize = 8192;

// The shell's redirections of the standard streams fail on a closed one, and
// a failed exec redirection ends it: each closed one is opened on /dev/null.
void OpenStandardStreams() {
    for (int fd = 0; fd <= 2; fd++) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        int opened = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (opened >= 0 && opened != fd) {
            dup2(opened, fd);
            close(opened);
        }
    }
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

struct FdClose {
    int fd;
    ~FdClose() {
        if (fd >= 0)
            close(fd);
    }
};

// The last TailSize bytes of the log, from the first whole line in them when
// they do not begin the file; empty when there is no log.
std::string LogTail(const std::string& path) {
    FdClose file{open(path.c_str(), O_RDONLY | O_NONBLOCK)};
    struct stat st;
    if (file.fd < 0 || fstat(file.fd, &st) != 0 || !S_ISREG(st.st_mode))
        return "";
    off_t from = st.st_size > TailSize ? st.st_size - TailSize : 0;
    std::string tail;
    if (ReadAllAt(file.fd, from, TailSize, tail) != 0)
        return "";
    if (from > 0) {
        size_t line = tail.find('\n');
        if (line != std::string::npos && line + 1 < tail.size())
            tail.erase(0, line + 1);
        else
            while (!tail.empty() && (tail[0] & 0xC0) == 0x80)
                tail.erase(0, 1); // one long line: from a character's start
    }
    return tail;
}

// The entry as the pane listed it: the path's last part, with its slash for
// a directory.
std::string ListedName(const std::string& path) {
    size_t end = path.size();
    if (end > 1 && path[end - 1] == '/')
        end--;
    size_t slash = path.rfind('/', end - 1);
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

bool Fits(const std::string& text) {
    return FitsMessage(ReturnWidth, ReturnHeight, text);
}

} // namespace

const std::string& LaunchFolder() {
    return StateFolder();
}

std::vector<std::string> LaunchArguments(const std::string& directory, const std::string& path) {
    std::vector<std::string> arguments = {ShellPath, "-c", LaunchScript, "sh",
                                          directory, path, HomeDir,      LaunchFolder()};
    arguments.insert(arguments.end(), StartOptions.begin(), StartOptions.end());
    return arguments;
}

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

    std::vector<std::string> arguments = LaunchArguments(directory, path);
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(&argument[0]);
    argv.push_back(nullptr);
    fflush(stdout);
    OpenStandardStreams();
    execv(ShellPath, argv.data());
    Relaunch();
}

Relist LaunchCommand(const std::string& directory, const std::string& entry,
                     const SavedState* state) {
    if (!entry.empty())
        LaunchEntry(directory, entry, state);
    return Relist::Nothing;
}

bool ParseLaunchRecord(const std::string& text, LaunchRecord& record) {
    // The status comes last, on a line of its own: a record cut short ends
    // without it.
    size_t first = text.find('\n');
    if (first == std::string::npos || text.compare(0, first, RecordFirstLine) != 0)
        return false;
    if (text.size() < first + 2 || text.back() != '\n')
        return false;
    size_t last = text.rfind('\n', text.size() - 2);
    if (last <= first)
        return false;
    std::string digits = text.substr(last + 1, text.size() - last - 2);
    if (digits.empty() || digits.size() > 3 ||
        digits.find_first_not_of("0123456789") != std::string::npos)
        return false;
    int status = atoi(digits.c_str());
    std::string path = text.substr(first + 1, last - first - 1);
    if (status > 255 || path.empty() || path[0] != '/' || path.find('\0') != std::string::npos)
        return false;
    record.status = status;
    record.path = path;
    return true;
}

std::string LaunchReturnText(const LaunchRecord& record, const std::string& logTail) {
    // A shell reports a program that a signal ended as 128 and the signal.
    std::string ending = record.status > 128 ? Format(64, "ended by signal %d", record.status - 128)
                                             : Format(64, "ended with status %d", record.status);
    std::string head = ValidUtf8(ListedName(record.path).c_str()) + "\n" + ending;
    std::vector<std::string> lines = Lines(logTail);
    while (!lines.empty() && lines.back().find_first_not_of("\r") == std::string::npos)
        lines.pop_back();
    if (lines.empty())
        return head;

    // The last lines, as many as fit whole.
    std::string shown;
    for (size_t k = 1; k <= lines.size(); k++) {
        std::string more = ValidUtf8(lines[lines.size() - k].c_str());
        std::string tried = more + (k > 1 ? "\n" + shown : "");
        if (!Fits(head + "\n" + tried))
            break;
        shown = tried;
    }
    if (!shown.empty())
        return head + "\n" + shown;

    // Not even the last line fits: as much of its end as does.
    std::string last = ValidUtf8(lines.back().c_str());
    std::vector<size_t> starts = CharacterStarts(last);
    // The first character kept: the earliest whose end of the line fits.
    size_t low = 0, high = starts.size() - 1;
    while (low < high) {
        size_t middle = (low + high) / 2;
        if (Fits(head + "\n" + Ellipsis + last.substr(starts[middle])))
            high = middle;
        else
            low = middle + 1;
    }
    if (low >= starts.size() - 1)
        return head;
    return head + "\n" + Ellipsis + last.substr(starts[low]);
}

void ShowLaunchReturn(const std::string& folder) {
    if (folder.empty())
        return;
    std::string recordPath = folder + "/" + LaunchRecordName;
    std::string text;
    {
        FdClose file{open(recordPath.c_str(), O_RDONLY | O_NONBLOCK)};
        struct stat st;
        if (file.fd < 0)
            return;
        if (fstat(file.fd, &st) != 0 || !S_ISREG(st.st_mode) ||
            ReadAllAt(file.fd, 0, LaunchRecordLimit + 1, text) != 0)
            text.clear();
    }
    // Removed before it is shown, so that a crash while it shows does not
    // bring it back at every start.
    unlink(recordPath.c_str());
    LaunchRecord record;
    if (text.size() > LaunchRecordLimit || !ParseLaunchRecord(text, record))
        return;
    std::string message = LaunchReturnText(record, LogTail(folder + "/" + LaunchLogName));
    ShowMessage(ReturnWidth, ReturnHeight, "Launch", message.c_str());
}
