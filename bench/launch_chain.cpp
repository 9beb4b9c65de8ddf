// Starts the launch's shell chain as a confirmed launch does, without the
// display: the shell and its arguments from LaunchArguments, exec'd in the
// directory. Usage: bench_launch_chain HOME FOLDER DIRECTORY PROGRAM
// [OPTION...], with HOME as travok's folder, FOLDER where the log and the
// record go, PROGRAM's full path and the options the return starts travok with.

#include "app/launch.h"
#include "app/options.h"
#include "app/state.h"
#include "screen/display.h"

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc < 5) {
        fputs("usage: bench_launch_chain HOME FOLDER DIRECTORY PROGRAM [OPTION...]\n", stderr);
        return 2;
    }
    HomeDir = argv[1];
    SetStateFolder(argv[2]);
    StartOptions.assign(argv + 5, argv + argc);
    if (chdir(argv[3]) != 0) {
        perror(argv[3]);
        return 1;
    }
    std::vector<std::string> arguments = LaunchArguments(argv[3], argv[4]);
    std::vector<char*> shell;
    for (std::string& argument : arguments)
        shell.push_back(&argument[0]);
    shell.push_back(nullptr);
    execv(shell[0], shell.data());
    perror(shell[0]);
    return 1;
}
