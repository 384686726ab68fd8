#pragma once
#include <string>
#include <vector>

// Exit statuses of the program beyond the show's own (0, 1, 2 and 255), after sysexits.h and
// the shell's 128 + the signal.
constexpr int EXIT_FATAL = 255;
constexpr int EXIT_USAGE = 64;
constexpr int EXIT_NO_SERVICE = 69;
constexpr int EXIT_CANNOT_CREATE = 73;
constexpr int EXIT_WRITE_FAILED = 74;
constexpr int EXIT_INTERRUPTED = 130;
constexpr int EXIT_QUIT = 131;
constexpr int EXIT_BROKEN_PIPE = 141;

struct ExitStatusMeaning {
    int status;
    const char* meaning;
};
// Every status the program ends with and what it means, for --help.
const std::vector<ExitStatusMeaning>& exit_status_meanings();
// One line on what the show's own status `status` means.
std::string show_status_meaning(int status);
