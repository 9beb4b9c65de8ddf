/*
 * Keeps the figures of a running copy and paints them as a popup straight onto Screen. The copy's
 * events change the JobProgress and then reach Draw, at once or through the interval of
 * DrawWhenDue. Draw compares the name, segments and count lines with the shown fields and repaints
 * only what differs, so those fields must match the screen. RemovePopup takes the frame away but
 * keeps the job, so a later file carries the counts on.
 */
#include "fileops/progress.h"

#include "dialogs/popup.h"
#include "engine/copy.h"
#include "fs/listing.h"
#include "fs/paths.h"
#include "input/key_source.h"
#include "screen/display.h"
#include "screen/format.h"
#include "screen/text.h"

#include <algorithm>
#include <cmath>

namespace {

// Where this cap cuts the height, the count box gives way: it ends 5 pixels above the popup's
// bottom.
constexpr int MaxPopupHeight = 100;

int SmallHeight() {
    return TTF_FontHeight(SmallFont);
}

// The top of the popup: it is centred, as every popup of a command.
int Top() {
    return CentredY(PopupHeight());
}

// Segments from and up to (not including) to, white or the empty bar's grey.
void FillSegments(int from, int to, bool white) {
    SDL_Rect box = Box(BarX + from * SegmentWidth, BarY(), (to - from) * SegmentWidth, BarHeight);
    Uint8 level = white ? 255 : 50;
    SDL_FillRect(Screen, &box, SDL_MapRGB(Screen->format, level, level, level));
}

void DrawBar(int segments) {
    FillSegments(0, SegmentCount, false);
    FillSegments(0, segments, true);
}

void DrawName(const std::string& name) {
    DrawText(NameBox(), FitName(MainFont, name, BarWidth).c_str());
}

// The box can be lower than two lines, so a line gets only the room left below its top. In a box
// of 26 pixels with a small font of 14, the second line gets 12.
void DrawCounts(const std::vector<std::string>& counts) {
    SDL_Rect box = CountBox();
    for (size_t i = 0; i < counts.size(); i++) {
        int y = box.y + static_cast<int>(i) * SmallHeight();
        int room = box.y + box.h - y;
        if (room > 0)
            BlitText(RenderBlended(SmallFont, counts[i].c_str(), Black), box.x, y, box.w, room);
    }
}

void Update(const SDL_Rect& box) {
    SDL_UpdateRect(Screen, box.x, box.y, box.w, box.h);
}

// Reads two bytes, so Screen must have 16 bits per pixel. Rows lie pitch bytes apart, which may
// exceed their pixels, hence the step in bytes before the cast.
Uint32 PixelAt(int x, int y) {
    const Uint8* row = static_cast<const Uint8*>(Screen->pixels) + y * Screen->pitch;
    return reinterpret_cast<const Uint16*>(row)[x];
}

// The job's totals as shown: never less than what is done already, which a
// file grown since the plan, or a copy without one, may make.
unsigned long long TotalFiles(const JobProgress& job) {
    return std::max(job.files, job.filesBegun);
}
unsigned long long TotalBytes(const JobProgress& job) {
    return std::max(job.bytes, job.bytesDone);
}

// With four empty files, the second one begun gives 10 of the 20 segments.
int Segments(const JobProgress& job) {
    // A job of empty files fills its bar by files.
    if (TotalBytes(job) == 0)
        return job.flushing ? SegmentCount : JobSegments(job.filesBegun, TotalFiles(job));
    return JobSegments(job.bytesDone, TotalBytes(job));
}

// Draws what changed since the last update, and updates just that.
void Draw(CopyingPopup& popup) {
    char name[PathMax];
    BaseName(name, popup.source.c_str(), sizeof name);
    Uint32 now = ReadClock();
    int segments = Segments(popup.job);
    std::vector<std::string> counts = CountLines(popup.job, now);
    if (!popup.framed) {
        // Must come before the frame is drawn over it; RemovePopup puts these pixels back.
        popup.covered = SaveArea(PopupArea());
        popup.help = std::make_unique<HelpShown>(StopHelp);
        DrawCopyingPopup(name, segments, counts, popup.title);
        Update(PopupArea());
        Update(HelpRowOnScreen());
        // Read once the frame is drawn, two pixels left of the bar, where neither segments nor
        // text are painted. The name and count boxes are cleared with this colour later.
        popup.panel = PixelAt(BarX - 2, BarY());
        popup.framed = true;
    } else {
        bool drew = false;
        if (popup.shownName != name) {
            SDL_Rect box = NameBox();
            SDL_FillRect(Screen, &box, popup.panel);
            DrawName(name);
            Update(box);
            drew = true;
        }
        // The bar can shrink when there is no plan, since the total grows with each file: 100 of
        // 100 bytes is 20 segments, and a second file of 100 bytes makes it 10. The grey must then
        // be repainted too.
        if (segments < popup.shownSegments) {
            DrawBar(segments);
            Update(Box(BarX, BarY(), BarWidth, BarHeight));
            drew = true;
        } else if (segments > popup.shownSegments) {
            // Only the new segments are painted: from 5 to 8, that is 33 pixels starting 55 into
            // the bar.
            FillSegments(popup.shownSegments, segments, true);
            Update(Box(BarX + popup.shownSegments * SegmentWidth, BarY(),
                       (segments - popup.shownSegments) * SegmentWidth, BarHeight));
            drew = true;
        }
        if (counts != popup.shownCounts) {
            SDL_Rect box = CountBox();
            SDL_FillRect(Screen, &box, popup.panel);
            DrawCounts(counts);
            Update(box);
            drew = true;
        }
        // Leaving shownAt alone keeps the popup due, so the next real change shows without another
        // wait.
        if (!drew)
            return; // the screen shows it already
    }
    popup.shownName = name;
    popup.shownSegments = segments;
    popup.shownCounts = std::move(counts);
    popup.shownAt = now;
}

void DrawWhenDue(CopyingPopup& popup) {
    // The unsigned difference stays right when the clock wraps round to 0.
    if (!popup.framed || ReadClock() - popup.shownAt >= PopupInterval)
        Draw(popup);
}

// Whichever event comes first sets the start, and later ones leave it, so the pace is measured
// over the whole job.
void Start(JobProgress& job) {
    if (job.started)
        return;
    job.started = true;
    job.startedAt = ReadClock();
}

} // namespace

int PopupHeight() {
    // The 35 pixels hold 15 of gaps above the bar, its 10, 4 below it and 5 at the bottom, with
    // one to spare.
    return std::min(MaxPopupHeight, 2 * LineHeight + 2 * SmallHeight() + 35);
}

SDL_Rect PopupArea() {
    return Box(CentredX(PopupWidth), Top(), PopupWidth, PopupHeight());
}

SDL_Rect NameBox() {
    return Box(BarX, Top() + LineHeight + 12, BarWidth, LineHeight);
}

int BarY() {
    return Top() + 2 * LineHeight + 15;
}

SDL_Rect CountBox() {
    int y = BarY() + BarHeight + 4;
    int bottom = Top() + PopupHeight() - 5;
    return Box(BarX, y, BarWidth, std::min(2 * SmallHeight(), bottom - y));
}

int JobSegments(unsigned long long done, unsigned long long total) {
    if (done >= total)
        return SegmentCount;
    // Segment k is earned once done * 20 >= k * total, worked out without
    // either product, which may not fit 64 bits.
    int segments = 0;
    // The threshold is k * total / 20 rounded up, built from quotient and remainder. For a total
    // of 50 and k = 3 the share is 6 and the rest 30, which adds 1 and 1 for the remainder: 8
    // bytes, as 7.5 rounds up. The loop ends at 19, so only the test above gives a full bar.
    for (unsigned long long k = 1; k < SegmentCount; k++) {
        unsigned long long share = total / SegmentCount * k;
        unsigned long long rest = total % SegmentCount * k;
        if (done < share + rest / SegmentCount + (rest % SegmentCount != 0))
            break;
        segments++;
    }
    return segments;
}

// 3725 seconds give "1:02:05", and 65 give "1:05".
std::string ClockText(unsigned long long seconds) {
    if (seconds >= 3600)
        return Format(32, "%llu:%02llu:%02llu", seconds / 3600, seconds / 60 % 60, seconds % 60);
    return Format(32, "%llu:%02llu", seconds / 60, seconds % 60);
}

long long SecondsLeft(const JobProgress& job, Uint32 now) {
    if (!job.started)
        return -1;
    Uint32 elapsed = now - job.startedAt;
    if (elapsed < EstimateAfter)
        return -1;
    // Floating point, so that neither the sum nor the product below can overflow 64 bits.
    long double total = static_cast<long double>(TotalBytes(job)) +
                        static_cast<long double>(TotalFiles(job)) * FileWork;
    // A file's own work is mostly at its start: it counts as done as it begins.
    long double done = static_cast<long double>(job.bytesDone) +
                       static_cast<long double>(job.filesBegun) * FileWork;
    if (job.flushing || done >= total)
        return -1; // nothing left to tell
    if (done <= 0)
        return -1;
    // One file of 1000000 bytes with 250000 written after 3000 ms: done is 254096 of 1004096, so
    // 750000 are left, about 8855 ms, told as 9 seconds.
    long double ms = elapsed * (total - std::min(done, total)) / done;
    return static_cast<long long>(std::ceil(ms / 1000));
}

std::vector<std::string> CountLines(const JobProgress& job, Uint32 now) {
    if (job.flushing)
        return {"writing to the card"};
    std::string counts =
        Format(TextBufferSize, "%llu of %llu  %s of %s", job.filesBegun, TotalFiles(job),
               DiskSize(job.bytesDone).c_str(), DiskSize(TotalBytes(job)).c_str());
    long long left = SecondsLeft(job, now);
    if (left < 0)
        return {counts};
    std::string time = ClockText(static_cast<unsigned long long>(left)) + " left";
    std::string line = counts + "  " + time;
    // The limit of 220 pixels is also the width of the count box.
    if (TextWidth(SmallFont, line.c_str()) <= PopupWidth - 20)
        return {line};
    return {counts, time};
}

const char* const CopyingTitle = "Copying";
const char* const MovingTitle = "Moving";

void DrawCopyingPopup(const char* name, int segments, const std::vector<std::string>& counts,
                      const char* title) {
    // The frame goes first, since the name, bar and counts are painted on top of it.
    DrawPopupFrame(-1, -1, PopupWidth, PopupHeight(), title);
    DrawName(name);
    DrawBar(segments);
    DrawCounts(counts);
}

// Draws nothing: the popup waits for the first file or flush, so a job that has neither never
// shows one.
void PopupPlanned(CopyingPopup& popup, unsigned long long files, unsigned long long bytes) {
    popup.job.files = files;
    popup.job.bytes = bytes;
    popup.job.planned = true;
    Start(popup.job);
}

void PopupFileStarted(CopyingPopup& popup, const std::string& source, off_t size) {
    JobProgress& job = popup.job;
    Start(job);
    job.flushing = false;
    job.filesBegun++;
    // Without a plan the totals are what has begun so far; with one they must stay as planned, or
    // files would be counted twice.
    if (!job.planned) {
        job.files = job.filesBegun;
        job.bytes += static_cast<unsigned long long>(size);
    }
    popup.source = source;
    // The next chance to draw after the start is the end of the first block,
    // which for a large file may well be longer than the interval away.
    if (size > static_cast<off_t>(BlockSize))
        Draw(popup);
    else
        DrawWhenDue(popup);
}

void PopupBytesDone(CopyingPopup& popup, size_t bytes) {
    popup.job.bytesDone += bytes;
    DrawWhenDue(popup);
}

void PopupFlushing(CopyingPopup& popup) {
    Start(popup.job);
    popup.job.flushing = true;
    Draw(popup);
}

void ShowPopup(CopyingPopup& popup) {
    popup.job.flushing = false; // the operation has returned: its flush is over
    // A popup that was never framed stays away, as after a move that was a single rename.
    if (popup.framed)
        Draw(popup);
}

void RemovePopup(CopyingPopup& popup) {
    if (!popup.framed)
        return;
    // Needs covered, so it runs before the reset. With framed false, the next draw saves the area
    // afresh and paints everything.
    RestoreArea(popup.covered, PopupArea());
    popup.covered.reset();
    popup.help.reset();
    popup.framed = false;
    popup.shownName.clear();
    popup.shownSegments = 0;
    popup.shownCounts.clear();
}
