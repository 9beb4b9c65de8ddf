#include "dialogs/info.h"

#include "app/browser.h"
#include "dialogs/help.h"
#include "dialogs/popup.h"
#include "screen/format.h"
#include "support/capture.h"
#include "support/flips.h"
#include "support/key_script.h"
#include "support/pixels.h"
#include "support/scratch_dir.h"
#include "support/screen_copy.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace {

const SDL_Color Border = {100, 100, 255, 0};
const SDL_Color Panel = {230, 230, 230, 0};

int OkWidth() {
    return TextWidth(MainFont, "  Ok  ");
}

// What Screen holds after drawing on the test pattern, while the popup
// waits: its buttons in the help bar's row.
template <typename Draw> std::vector<Uint8> Picture(Draw draw) {
    PaintPattern();
    DrawHelpText(CloseHelp);
    draw();
    return ScreenBytes();
}

// Where two screen pictures first differ, for a failure message.
std::string FirstDifference(const std::vector<Uint8>& got, const std::vector<Uint8>& want) {
    for (size_t i = 0; i < got.size() && i < want.size(); i++)
        if (got[i] != want[i])
            return "first difference at x " + std::to_string(i / 2 % 320) + ", y " +
                   std::to_string(i / 2 / 320);
    return got.size() == want.size() ? "same" : "different sizes";
}

#define EXPECT_SAME_PICTURE(got, want) EXPECT_TRUE((got) == (want)) << FirstDifference(got, want)

// The File Info popup as the layout puts it together, for a 200 x 130 popup.
void DrawFileInfoAsLaidOut(const std::string& text) {
    int fx = 60, fy = 55;
    DrawPopupFrame(-1, -1, 200, 130, "File Info");
    DrawText(Box(fx + 10, fy + LineHeight + 10, 180, 130 - LineHeight - 20), text.c_str());
    DrawLabel(fx + 5 + (200 - OkWidth() - 10) / 2, 230 - fy - LineHeight, White, Red, "  Ok  ");
}

// The Disk Info popup as the layout puts it together, for a 230 x 120 popup.
void DrawDiskInfoAsLaidOut(const std::string& first, const std::string& second) {
    int fx = 45, fy = 60;
    int y1 = fy + LineHeight + 10, h1 = (120 - LineHeight - 20) / 2;
    DrawPopupFrame(-1, -1, 230, 120, "Disk Info");
    DrawText(Box(fx + 10, y1, 210, h1), first.c_str());
    DrawText(Box(fx + 10, y1 + h1, 210, h1), second.c_str());
    DrawLabel(fx + (230 - OkWidth()) / 2, 230 - fy - LineHeight, White, Red, "  Ok  ");
}

void DrawReadingAsLaidOut() {
    int fx = 45, fy = 60, tw = TextWidth(MainFont, "Reading...");
    DrawPopupFrame(-1, -1, 230, 120, "Disk Info");
    DrawText(Box(fx + (230 - tw) / 2, fy + 120 / 2, tw + 10, LineHeight + 10), "Reading...");
}

void PutScreen(const std::vector<Uint8>& bytes) {
    Uint8* pixels = static_cast<Uint8*>(Screen->pixels);
    for (int y = 0; y < ScreenHeight; y++)
        memcpy(pixels + y * Screen->pitch, &bytes[y * ScreenWidth * 2], ScreenWidth * 2);
}

// Runs the popup on the script; returns the screen as each flip showed it.
template <typename Open> std::vector<std::vector<Uint8>> Flips(const KeyScript& script, Open open) {
    std::vector<std::vector<Uint8>> shown;
    FlipWatch watch([&] { shown.push_back(ScreenBytes()); });
    ScopedScript play(script);
    open();
    return shown;
}

const KeyScript Acknowledge = KeyScript().Idle().Press({A});

// df and du stand-ins first on PATH. Each leaves a mark when it runs; df prints
// the given output, du the total "12K" of its last argument unless told to
// print nothing.
class FakeCommands {
  public:
    explicit FakeCommands(const std::string& dfOutput = "Filesystem Size Used Avail Use% Mounted "
                                                        "on\n/dev/sd1 15G 1.2G 14G 8% /mnt/sd\n",
                          bool duPrints = true)
        : oldPath(getenv("PATH")) {
        Script("df", "cat <<'EOF'\n" + dfOutput + "EOF\n");
        Script("du", duPrints ? "for a; do last=$a; done\nprintf '12K\\t%s\\n' \"$last\"\n" : "");
        setenv("PATH", (bin.Path() + ":" + oldPath).c_str(), 1);
    }
    ~FakeCommands() { setenv("PATH", oldPath.c_str(), 1); }

    bool Ran(const std::string& name) const { return Exists(bin / ("ran-" + name)); }

  private:
    void Script(const std::string& name, const std::string& body) {
        bin.File(name, "#!/bin/sh\ntouch '" + bin / ("ran-" + name) + "'\n" + body);
        chmod((bin / name).c_str(), 0755);
    }

    ScratchDir bin;
    std::string oldPath;
};

TEST(SplitFields, SplitsAtBlanksTabsAndNewlinesAndCutsLongFields) {
    struct Case {
        std::string line;
        int maxFields;
        std::vector<std::string> fields;
    } cases[] = {
        {"/dev/sd1 15G 1.2G 14G 8% /mnt/sd\n",
         6,
         {"/dev/sd1", "15G", "1.2G", "14G", "8%", "/mnt/sd"}},
        {"a \t b\n\nc", 6, {"a", "b", "c"}},
        {"   15G 1.2G\n", 6, {"", "15G", "1.2G"}}, // a wrapped df line
        {"", 6, {}},
        {"\n", 6, {""}},
        {"a b ", 6, {"a", "b"}},
        {"1 2 3 4 5 6 7 8", 6, {"1", "2", "3", "4", "5", "6"}},
        {"a b c", 1, {"a"}},
        {"a b c", 0, {}},
        {std::string(60, 'x') + " y", 6, {std::string(49, 'x'), "y"}},
        {std::string(49, 'x') + " y", 6, {std::string(49, 'x'), "y"}},
        {"a\r\n", 6, {"a\r"}},
    };
    for (const Case& c : cases) {
        Fields fields;
        for (auto& slot : fields)
            strcpy(slot, "#");
        int count = SplitFields(c.line.c_str(), fields, c.maxFields);
        std::vector<std::string> stored(fields, fields + count);
        EXPECT_EQ(stored, c.fields) << '"' << c.line << "\" max " << c.maxFields;
        for (int i = count; i < FieldCount; i++)
            EXPECT_STREQ(fields[i], "#") << '"' << c.line << "\" slot " << i;
    }
}

// Feeds the canned output to the reader as a command's pipe would.
template <typename Read> void ReadCanned(const std::string& output, Read read) {
    std::string copy = output;
    FILE* in = fmemopen(copy.empty() ? nullptr : &copy[0], copy.size(), "r");
    ASSERT_NE(in, nullptr);
    read(in);
    fclose(in);
}

TEST(DiskInfo, FirstTextHasTheLastDfLineThatMentionsMnt) {
    const std::string header = "Filesystem      Size  Used Avail Use% Mounted on\n";
    const std::string root = "/dev/mmcblk0p1  3.7G  1.1G  2.5G  31% /\n";
    struct Case {
        const char* what;
        std::string output;
        std::string text;
    } cases[] = {
        {"one card", header + root + "/dev/mmcblk1p1   15G  1.2G   14G   8% /mnt/sd\n",
         "Size: 15G  Used: 1.2G  Avail: 14G\n  8% used"},
        {"wrapped line",
         header + root + "/dev/mapper/a-very-long-volume-name\n" +
             "                 15G  1.2G   14G   8% /mnt/sd\n",
         "Size: 15G  Used: 1.2G  Avail: 14G\n  8% used"},
        {"two lines", header + "/dev/a 1G 2G 3G 4% /mnt/a\n/dev/b 5G 6G 7G 8% /mnt/b\n" + root,
         "Size: 5G  Used: 6G  Avail: 7G\n  8% used"},
        {"a later short line keeps the slots it does not reach",
         header + "/dev/a 1G 2G 3G 4% /mnt/a\nnone /mnt/b\n",
         "Size: /mnt/b  Used: 2G  Avail: 3G\n  4% used"},
        {"field over 49 bytes", header + "/dev/a " + std::string(60, '9') + " 2G 3G 4% /mnt/a\n",
         "Size: " + std::string(49, '9') + "  Used: 2G  Avail: 3G\n  4% used"},
        {"line over 261 bytes, in pieces",
         header + "/dev/" + std::string(300, 'v') + " 1G 2G 3G 4% /mnt/a\n",
         "Size: 1G  Used: 2G  Avail: 3G\n  4% used"},
        {"nothing under /mnt", header + root, "Size:   Used:   Avail: \n   used"},
        {"no output", "", "Size:   Used:   Avail: \n   used"},
    };
    for (const Case& c : cases) {
        Fields fields = {};
        ReadCanned(c.output, [&](FILE* in) { ReadMountFields(in, fields); });
        EXPECT_EQ(DiskUsageText(fields), c.text) << c.what;
    }
}

TEST(DiskInfo, SecondTextHasThePathAndTotalOfDusRecord) {
    struct Case {
        const char* what;
        std::string output;
        std::string text;
    } cases[] = {
        {"a record", "16K\t/mnt/sd/a\n", "/mnt/sd/a\n  total 16K"},
        {"path with a blank", "8.0K\t/mnt/sd/my dir\n", "/mnt/sd/my\n  total 8.0K"},
        {"path with a newline", "8.0K\t/mnt/sd/new\nline\n", "/mnt/sd/new\n  total 8.0K"},
        {"record longer than 261 bytes", "1.5M\t/mnt/sd/" + std::string(300, 'x') + "\n",
         "/mnt/sd/" + std::string(41, 'x') + "\n  total 1.5M"},
        {"nothing printed", "", "du printed no total for\n/mnt/sd/a"},
        {"no path", "16K\n", "du printed no total for\n/mnt/sd/a"},
    };
    for (const Case& c : cases) {
        char record[CommandLineSize] = "";
        ReadCanned(c.output, [&](FILE* in) { ReadRecord(in, record); });
        EXPECT_EQ(DirectoryTotalText(record, "/mnt/sd/a"), c.text) << c.what;
    }
}

TEST(DiskInfo, HandsTheDirectoryToDuAsOneArgumentWithoutAShell) {
    ScratchDir dir;
    // Through a shell this would run "touch canary" in the working directory.
    std::string name = "a b;touch canary;echo 'q' \"d\" $HOME `touch canary`";
    dir.Dir(name);
    dir.File(name + "/file", std::string(5000, 'x'));
    std::string cwd = HomeDir;
    ASSERT_EQ(chdir(dir.Path().c_str()), 0);
    char last[CommandLineSize];
    ReadDirectoryTotal((dir / name).c_str(), last);
    EXPECT_EQ(chdir(cwd.c_str()), 0);

    std::string line = last;
    EXPECT_NE(line.find_first_of("0123456789"), std::string::npos) << line;
    EXPECT_EQ(line.substr(line.find('\t') + 1), dir / name + "\n");
    EXPECT_FALSE(Exists(dir / "canary"));

    // A newline in the path, and a subdirectory that du would list first: the
    // total is still found, and the path is shown up to the newline.
    dir.Dir("new\nline/sub");
    dir.File("new\nline/sub/file", std::string(5000, 'x'));
    ReadDirectoryTotal((dir / "new\nline").c_str(), last);
    std::string text = DirectoryTotalText(last, (dir / "new\nline").c_str());
    std::string start = dir / "new" + "\n  total ";
    EXPECT_EQ(text.substr(0, start.size()), start) << text;
    EXPECT_NE(text.find_first_of("0123456789", start.size()), std::string::npos) << text;

    // A du that cannot be started prints nothing.
    std::string path = getenv("PATH");
    setenv("PATH", dir.Path().c_str(), 1);
    ReadDirectoryTotal(dir.Path().c_str(), last);
    setenv("PATH", path.c_str(), 1);
    EXPECT_STREQ(last, "");
}

// A file system under /mnt that only this test's process sees: a small tmpfs
// on a fresh directory, mounted in a mount namespace of its own, so that it
// is df's last line under /mnt whatever else is mounted there.
class PrivateTmpfs {
  public:
    // Empty when it could not be mounted; then the text says why.
    std::string Mount() {
        if (geteuid() != 0)
            return "not root";
        if (unshare(CLONE_NEWNS) != 0)
            return std::string("unshare(CLONE_NEWNS): ") + strerror(errno);
        if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return std::string("making / private: ") + strerror(errno);
        char name[] = "/mnt/travok-disk-info-XXXXXX";
        if (!mkdtemp(name))
            return std::string("mkdtemp under /mnt: ") + strerror(errno);
        path = name;
        if (mount("travok-test", name, "tmpfs", 0, "size=3m") != 0)
            return std::string("mount -t tmpfs: ") + strerror(errno);
        mounted = true;
        return "";
    }
    ~PrivateTmpfs() {
        if (mounted)
            umount(path.c_str());
        if (!path.empty())
            rmdir(path.c_str());
    }

    std::string path;

  private:
    bool mounted = false;
};

// The last line a command prints, read through the shell.
std::string LastLineOf(const std::string& command) {
    FILE* in = popen(command.c_str(), "r");
    std::string last;
    char buffer[1024];
    while (in && fgets(buffer, sizeof buffer, in))
        last = buffer;
    if (in)
        pclose(in);
    return last;
}

std::vector<std::string> Words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string w; in >> w;)
        words.push_back(w);
    return words;
}

TEST(DiskInfo, ShowsTheFileSystemMountedUnderMnt) {
    PrivateTmpfs card;
    std::string why = card.Mount();
    if (!why.empty())
        GTEST_SKIP() << "cannot mount a tmpfs under /mnt (" << why
                     << "): the real-mount Disk Info test needs root and mount rights";
    {
        int fd = open((card.path + "/data").c_str(), O_CREAT | O_WRONLY, 0644);
        ASSERT_GE(fd, 0);
        std::string mib(1 << 20, 'd');
        ASSERT_EQ(write(fd, mib.data(), mib.size()), static_cast<ssize_t>(mib.size()));
        close(fd);
    }
    std::vector<std::string> df = Words(LastLineOf("df -h " + card.path));
    ASSERT_EQ(df.size(), 6u);
    ASSERT_EQ(df[5], card.path);
    std::string first =
        "Size: " + df[1] + "  Used: " + df[2] + "  Avail: " + df[3] + "\n  " + df[4] + " used";
    std::vector<std::string> du = Words(LastLineOf("du -s -h " + card.path));
    ASSERT_EQ(du.size(), 2u);
    std::string second = du[1] + "\n  total " + du[0];

    auto shown = Flips(Acknowledge, [&] {
        PaintPattern();
        EXPECT_EQ(ShowDiskInfo(230, 120, card.path.c_str()), 1);
    });
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_SAME_PICTURE(shown[1], Picture([&] { DrawDiskInfoAsLaidOut(first, second); }))
        << "expected \"" << first << "\" and \"" << second << "\"";
}

TEST(DiskInfo, ShowsReadingWhileTheCommandsRunThenBothTexts) {
    FakeCommands commands;
    bool ranBeforeFirstFlip = true, ranBeforeSecondFlip = false;
    std::vector<std::vector<Uint8>> shown;
    std::vector<Uint8> before;
    {
        FlipWatch watch([&] {
            if (shown.empty())
                ranBeforeFirstFlip = commands.Ran("df") || commands.Ran("du");
            else if (shown.size() == 1)
                ranBeforeSecondFlip = commands.Ran("df") && commands.Ran("du");
            shown.push_back(ScreenBytes());
        });
        ScopedScript play(Acknowledge);
        PaintPattern();
        before = ScreenBytes();
        EXPECT_EQ(ShowDiskInfo(230, 120, "/mnt/sd/music"), 1);
    }
    std::vector<Uint8> after = ScreenBytes();
    ASSERT_EQ(shown.size(), 3u); // "Reading...", the finished popup, the restored screen
    EXPECT_FALSE(ranBeforeFirstFlip);
    EXPECT_TRUE(ranBeforeSecondFlip);
    EXPECT_SAME_PICTURE(shown[0], Picture(DrawReadingAsLaidOut));
    EXPECT_SAME_PICTURE(shown[1], Picture([] {
                            DrawDiskInfoAsLaidOut("Size: 15G  Used: 1.2G  Avail: 14G\n  8% used",
                                                  "/mnt/sd/music\n  total 12K");
                        }));
    EXPECT_SAME_PICTURE(shown[2], before);
    EXPECT_SAME_PICTURE(after, before);
}

TEST(DiskInfo, SaysSoWhenDuPrintsNothing) {
    FakeCommands commands("Filesystem Size Used Avail Use% Mounted on\n", false);
    auto shown = Flips(Acknowledge, [] {
        PaintPattern();
        ShowDiskInfo(230, 120, "/mnt/sd/empty");
    });
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_SAME_PICTURE(shown[1], Picture([] {
                            DrawDiskInfoAsLaidOut("Size:   Used:   Avail: \n   used",
                                                  "du printed no total for\n/mnt/sd/empty");
                        }));
}

TEST(InfoPopups, RefuseSizesLargerThanTheScreen) {
    FakeCommands commands;
    PaintPattern();
    std::vector<Uint8> before = ScreenBytes();
    int flips = 0;
    FlipWatch watch([&] { flips++; });
    ScopedScript play{KeyScript()};
    StdoutCapture out;
    EXPECT_EQ(ShowFileInfo(201, 241, "/"), 0);
    EXPECT_EQ(ShowDiskInfo(321, 120, "/"), 0);
    EXPECT_EQ(out.Text(), "error: too large popup\nerror: too large popup\n");
    EXPECT_EQ(ScreenBytes(), before);
    EXPECT_EQ(flips, 0);
    EXPECT_FALSE(commands.Ran("df"));
    EXPECT_FALSE(commands.Ran("du"));
}

// Sets the modification time, in seconds since the epoch.
void SetTime(const std::string& path, time_t when) {
    struct timeval times[2] = {{when, 0}, {when, 0}};
    ASSERT_EQ(utimes(path.c_str(), times), 0) << path;
}

std::string SizeOf(const std::string& path) {
    struct stat st;
    stat(path.c_str(), &st);
    return std::to_string(static_cast<long long>(st.st_size));
}

TEST(FileInfo, TextHasPathSizeAndModificationTimeInUtc) {
    ScratchDir dir;
    dir.File("five", "12345");
    SetTime(dir / "five", 981173159); // 2001-02-03 04:05:59 UTC
    dir.File("big");
    ASSERT_EQ(truncate((dir / "big").c_str(), 3LL << 30), 0);
    SetTime(dir / "big", 1700000000); // 2023-11-14 22:13:20 UTC
    // Past what 32 bits hold, on 32-bit systems too: a size above 4 GiB and a
    // time after January 2038.
    dir.File("huge");
    ASSERT_EQ(truncate((dir / "huge").c_str(), 5LL << 30), 0);
    SetTime(dir / "huge", 1700000000);
    dir.File("later", "x");
    SetTime(dir / "later", 2200000000); // 2039-09-18 23:06:40 UTC
    dir.Dir("sub");
    SetTime(dir / "sub", 1000000000); // 2001-09-09 01:46:40 UTC
    dir.Link("nowhere", "dangling");
    SetTime(dir.Path(), 0);
    // A local time zone far from UTC, so that local time would show other numbers.
    std::string tz = getenv("TZ") ? getenv("TZ") : "";
    setenv("TZ", "XXX+11", 1);
    tzset();

    struct Case {
        std::string path, text;
    } cases[] = {
        {dir / "five", dir / "five\n 5 bytes\n 2001-02-03 04:05"},
        {dir / "big", dir / "big\n 3221225472 bytes\n 2023-11-14 22:13"},
        {dir / "huge", dir / "huge\n 5368709120 bytes\n 2023-11-14 22:13"},
        {dir / "later", dir / "later\n 1 bytes\n 2039-09-18 23:06"},
        {dir / "sub/", dir / "sub/\n " + SizeOf(dir / "sub") + " bytes\n 2001-09-09 01:46"},
        {dir / "sub/../", dir / "sub/../\n " + SizeOf(dir.Path()) + " bytes\n 1970-01-01 00:00"},
        {dir / "gone", "cannot read the status of\n" + dir / "gone"},
        {dir / "dangling", "cannot read the status of\n" + dir / "dangling"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FileInfoText(c.path.c_str()), c.text);

    if (tz.empty())
        unsetenv("TZ");
    else
        setenv("TZ", tz.c_str(), 1);
    tzset();
}

TEST(FileInfo, APathCutAt526BytesShowsNoNumbers) {
    ScratchDir dir;
    // dir/<200 n>/<200 n>/<name>, where the first 526 bytes of the path name another file.
    std::string sub = std::string(200, 'n') + "/" + std::string(200, 'n');
    dir.Dir(sub);
    std::string prefix = dir / sub + "/";
    std::string cut = prefix + std::string(526 - prefix.size(), 'c');
    ASSERT_LE(cut.size() - prefix.size(), 255u);
    dir.File(cut.substr(dir.Path().size() + 1), "other");
    std::string full = cut + "ccc";

    EXPECT_EQ(FileInfoText(full.c_str()), Format(InfoTextSize, "path too long\n%s", cut.c_str()));
    // The 526-byte path itself is whole; its text is cut to 255 bytes.
    EXPECT_EQ(FileInfoText(cut.c_str()), cut.substr(0, 255));
}

TEST(FileInfo, LaysOutTextAndButtonAndRestoresTheScreen) {
    ScratchDir dir;
    dir.File("song.ogg", "la la");
    std::string path = dir / "song.ogg";
    std::vector<Uint8> before;
    auto shown = Flips(Acknowledge, [&] {
        PaintPattern();
        before = ScreenBytes();
        EXPECT_EQ(ShowFileInfo(200, 130, path.c_str()), 1);
    });
    std::vector<Uint8> after = ScreenBytes();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_SAME_PICTURE(shown[0],
                        Picture([&] { DrawFileInfoAsLaidOut(FileInfoText(path.c_str())); }));
    EXPECT_SAME_PICTURE(shown[1], before);
    EXPECT_SAME_PICTURE(after, before);
}

TEST(FileInfo, PathThatIsNotUtf8IsDrawnOrRefusedWithoutReadingPastIt) {
    ScratchDir dir;
    for (const char* name : {"caf\xE9", "abc\xE3", "\xC0\x80", "x\x80y"})
        dir.File(name, "1");
    for (const char* name : {"caf\xE9", "abc\xE3", "\xC0\x80"}) {
        ScopedScript play(KeyScript().Idle(2));
        ClearScreen(Black);
        EXPECT_THROW(ShowFileInfo(200, 130, (dir / name).c_str()), ScriptEnded);
        EXPECT_TRUE(AnyInk(70, 55 + LineHeight + 10, 180, LineHeight, Panel)) << name;
    }
    // A stray continuation byte: WrapText refuses the text, the box stays empty.
    ScopedScript play(KeyScript().Idle(2));
    ClearScreen(Black);
    StdoutCapture out;
    EXPECT_THROW(ShowFileInfo(200, 130, (dir / "x\x80y").c_str()), ScriptEnded);
    EXPECT_EQ(out.Text(), "error: splitted letter\n");
    int okX = 60 + 5 + (200 - OkWidth() - 10) / 2;
    EXPECT_TRUE(AllPixels(65, 55 + LineHeight + 10, 190,
                          230 - 55 - LineHeight - (55 + LineHeight + 10), Panel));
    EXPECT_EQ(PixelAt(okX, 230 - 55 - LineHeight), OnScreen(Red));
}

TEST(DiskInfo, DirectoryThatIsNotUtf8IsDrawnWithoutReadingPastIt) {
    ScratchDir dir;
    for (const char* name : {"d\xE9j\xE0", "\xC0\x80", "x\x80y"}) {
        dir.Dir(name);
        ScopedScript play(Acknowledge);
        StdoutCapture out;
        EXPECT_EQ(ShowDiskInfo(230, 120, (dir / name).c_str()), 1) << name;
        bool stray = strcmp(name, "x\x80y") == 0;
        EXPECT_EQ(out.Text(), stray ? "error: splitted letter\n" : "") << name;
    }
}

// A browser started in a scratch directory, run frame by frame on a key script,
// with the popups told apart on every flip by their frames' top-left corners.
class InfoCommands : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(chdir(dir.Path().c_str()), 0);
        StdoutCapture out;
        StartBrowser(browser);
        ShowFrame(browser, true); // the browser's first picture, as it starts
    }
    void TearDown() override { (void)!chdir(HomeDir.c_str()); }

    // Runs one frame per poll; returns "F" for a flip that showed the File
    // Info popup, "D" for the Disk Info popup, "-" for any other flip.
    std::string Frames(const KeyScript& script) {
        std::string flips;
        FlipWatch watch([&] {
            bool file = PixelAt(60, 55) == OnScreen(Border) && PixelAt(59, 55) != OnScreen(Border);
            bool disk = PixelAt(45, 60) == OnScreen(Border) && PixelAt(44, 60) != OnScreen(Border);
            flips += file ? "F" : disk ? "D" : "-";
            if (file && fileInfo.empty())
                fileInfo = ScreenBytes();
        });
        ScopedScript play(script);
        StdoutCapture out;
        while (PollsLeft() > 0)
            RunFrame(browser);
        return flips;
    }

    FakeCommands commands;
    ScratchDir dir;
    Browser browser;
    std::vector<Uint8> fileInfo; // the screen at the first File Info flip
};

// Each popup flips once it is drawn and once it has put the screen back; the
// frames around it, which change neither the panes nor the screen, flip
// nothing. With Select held, L and R page instead.
TEST_F(InfoCommands, LAndROpenTheirPopupsOnlyWithoutSelect) {
    struct Case {
        const char* what;
        KeyScript script;
        std::string flips;
    } cases[] = {
        {"L", KeyScript().Press({L}).Press({A}), "F-"},
        {"Select and L", KeyScript().Hold({Select}).Hold({Select, L}).Idle().Press({B}), "-"},
        {"R", KeyScript().Press({R}).Press({A}), "DD-"},
        {"Select and R", KeyScript().Hold({Select}).Hold({Select, R}).Idle().Press({B}), "-"},
        {"L and R together", KeyScript().Press({L, R}).Press({A}).Press({A}), "F-DD-"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Frames(c.script), c.flips) << c.what;
}

TEST_F(InfoCommands, LShowsTheSelectedEntryJoinedToThePanePath) {
    dir.Dir("sub");
    RefreshPane(browser.panes[0]);
    for (int row : {0, 1}) {
        browser.panes[0].cursorRow = row;
        RedrawPending = true;
        Frames(KeyScript().Idle());
        std::vector<Uint8> before = ScreenBytes();
        fileInfo.clear();
        EXPECT_EQ(Frames(KeyScript().Press({L}).Press({A})), "F-");
        // The popup lies over the screen as the frame before it left it.
        PutScreen(before);
        DrawHelpText(CloseHelp);
        DrawFileInfoAsLaidOut(FileInfoText((dir.Path() + (row == 0 ? "/../" : "/sub/")).c_str()));
        EXPECT_SAME_PICTURE(fileInfo, ScreenBytes()) << "row " << row;
        PutScreen(before); // as the browser left it: its next frame draws only what changes
    }
}

TEST_F(InfoCommands, LDoesNothingOnAPaneWithoutEntries) {
    browser.panes[0].entries.clear();
    browser.panes[0].entryCount = 0;
    EXPECT_EQ(Frames(KeyScript().Press({L}).Press({R}).Press({A})), "DD-");
}

} // namespace
