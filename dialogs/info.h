#pragma once

#include "fs/listing.h"
#include "fs/relist.h"

#include <cstdio>
#include <string>

// The two information popups of the browser: "File Info" for the selected
// entry (path, size, modification time in UTC) and "Disk Info" for the file
// system mounted under /mnt (from "df -h") and the pane's directory (from
// du -s -h). Both are modal, centred, closed with A or B, and put the screen
// back as it was.

constexpr int FileInfoWidth = 200;
constexpr int FileInfoHeight = 130;
constexpr int DiskInfoWidth = 230;
constexpr int DiskInfoHeight = 120;

constexpr int InfoTextSize = 256;    // the File Info text: at most 255 bytes
constexpr int CommandLineSize = 262; // a line of command output, and the Disk Info texts
constexpr int FieldSize = 50;        // a field holds at most 49 bytes
constexpr int FieldCount = 6;

using Fields = char[FieldCount][FieldSize];

// Shows the path, its size and its modification time until A or B is pressed.
// Returns 1 after it was acknowledged, 0 when it is larger than the screen
// (after printing "error: too large popup"; nothing is drawn).
int ShowFileInfo(int width, int height, const char* path);

// Shows "Reading..." while "df -h" and du -s -h run, then the size, use and free
// space of the file system under /mnt and the directory's total until A or B
// is pressed. Returns 1 after it was acknowledged, 0 when it is too large.
int ShowDiskInfo(int width, int height, const char* directory);

// The browser's L and R commands on the focused pane's directory and its
// selected entry as listed. L does nothing on a pane without entries (an
// empty name). Neither changes a listing.
Relist FileInfoCommand(const std::string& directory, const std::string& name);
Relist DiskInfoCommand(const std::string& directory);

// Splits the line at blanks, tabs and newlines into at most maxFields fields
// of at most 49 bytes each, cutting longer ones; a line that begins with a
// separator has an empty first field. Slots past the count are not touched.
// Returns the number of fields stored.
int SplitFields(const char* line, char (*fields)[FieldSize], int maxFields);

// The File Info text of a path: the path, its size and its modification time.
// A path longer than 526 bytes, or one whose status cannot be read, gives a
// text that says so instead.
std::string FileInfoText(const char* path);

// Reads df's output in pieces of at most 261 bytes and splits every piece
// that contains "/mnt" into the fields; a later one overwrites an earlier one.
void ReadMountFields(FILE* df, Fields& fields);

// Keeps the first 261 bytes of the output, du's one record, and reads the
// rest away; record is left as it is when nothing is read.
void ReadRecord(FILE* in, char (&record)[CommandLineSize]);

// The first Disk Info text: size, used, available and use of the fields.
std::string DiskUsageText(const Fields& fields);

// The second Disk Info text: the path and the total of du's record (the size
// is the text before its first tab, the path its second field), or, when the
// record holds no size and path, a text that says so.
std::string DirectoryTotalText(const char* record, const char* directory);

// Runs "df -h" through the shell and reads its fields (see ReadMountFields).
// A command that cannot be started leaves the fields as they are.
void ReadDiskFields(Fields& fields);

// Runs du -s -h on the directory, handed over as one argument without a
// shell, and keeps its record (see ReadRecord); record stays empty when it
// prints nothing or cannot be started.
void ReadDirectoryTotal(const char* directory, char (&record)[CommandLineSize]);
