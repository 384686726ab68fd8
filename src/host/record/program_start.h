#pragma once
#include <cstdio>
#include <string>
#include <sys/types.h>
#include <vector>

// Another program run by trails (program_start_posix.cpp, program_start_windows.cpp): found on
// the PATH by `argv[0]` and started without a shell, in a group of its own so that a Ctrl+C at
// the console reaches only trails, with the signals trails changes back at their defaults.
// Returns 0 and its ID in `id`, or the error (ENOENT when there is no such program). `input`
// is its standard input (-1: the null device), `output` and `errors` its others.
int start_program(const std::vector<std::string>& argv, int input, int output, int errors,
                  pid_t& id);
// A pipe whose ends no child inherits but where it is given as a standard stream.
int make_pipe(int ends[2]);
// A file for a child's messages, gone once closed.
FILE* make_messages_file();

struct ProgramEnd {
    bool ended = false;
    bool killed = false; // by the signal `signal`, named `signal_name`
    int signal = 0;
    std::string signal_name;
    int code = 0; // its exit status, where it was not killed
};
// Whether it has ended, without waiting: false with errno set when it is lost.
bool look_for_end(pid_t id, ProgramEnd& end);
// Kills it and whatever it started (in its group), then waits for it; `wait_for_killed`
// separately, so that what it blocked can be released in between.
void kill_program(pid_t id);
void wait_for_killed(pid_t id);
// A short wait between looks.
void pause_briefly();
