#pragma once
#include <sys/types.h>

// What takes a stray away, with calls that a signal handler may make (stray_removal_posix.cpp,
// stray_removal_windows.cpp).
// The files in `path` and then the folder itself.
void remove_folder(const char* path);
// Kills the process group `group` (its leader's ID) and whatever is in it.
void kill_process_group(pid_t group);
void wait_for_process(pid_t process);
