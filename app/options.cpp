/*
 * Turns the command line into the font settings, which main applies before InitGraphics, and keeps
 * the arguments in StartOptions so that a launch can pass them on.
 */
#include "app/options.h"

#include "screen/display.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

std::vector<std::string> StartOptions;

void PrintUsage() {
    fputs("Usage: travok [option]\n", stderr);
    fputs(" -s #         : font size\n", stderr);
    fputs(" -f fontfile  : font file\n", stderr);
}

bool ApplyOptions(int argc, char** argv) {
    // Copied before getopt, which may reorder argv; with argc 0 the range is empty.
    StartOptions.assign(argv + (argc > 0 ? 1 : 0), argv + argc);
    optind = 0; // glibc: start a fresh scan, so the options can be applied more than once
    int option;
    while ((option = getopt(argc, argv, "s:f:")) != -1) {
        switch (option) {
        case 's': {
            int size = atoi(optarg);
            // Other sizes, and text that atoi reads as 0, leave FontSize alone without failing.
            if (size >= 8 && size <= 14) {
                FontSize = size;
                printf("font size: %d\n", size);
            }
            break;
        }
        case 'f':
            printf("font file: %s\n", optarg);
            FontPath.assign(optarg, 0, FontPathMax);
            break;
        default:
            PrintUsage();
            return false;
        }
    }
    return true;
}
