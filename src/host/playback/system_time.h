#pragma once
#include <cstdint>

// The clocks the real-time clock reads and sleeps by (system_time_posix.cpp,
// system_time_windows.cpp), in nanoseconds.
int64_t monotonic_time();
// The processor time of the calling thread: what it ran, not what it waited or was preempted.
int64_t thread_time();
// Sleeps until the monotonic clock reads `deadline`.
void sleep_until(int64_t deadline);
