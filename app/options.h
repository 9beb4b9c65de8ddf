#pragma once

#include <string>
#include <vector>

// The arguments travok was started with, after its name, as ApplyOptions
// last saw them: a launch starts travok again with them.
extern std::vector<std::string> StartOptions;

// Applies -s (font size, 8 to 14) and -f (font file) in the order given.
// Returns false after printing the usage text for any other option or a
// missing value; the caller then ends with status 1.
bool ApplyOptions(int argc, char** argv);

// Writes the three lines of the usage text to the standard error stream.
void PrintUsage();
