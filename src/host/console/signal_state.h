#pragma once
#include <atomic>

// What the signal handlers of signals_posix.cpp and signals_windows.cpp note, for the calls
// of signals.h that read it.
namespace signal_state {
extern std::atomic<int> interrupts;
extern std::atomic<bool> quit;
extern std::atomic<bool> resized;
extern std::atomic<bool> stop_requested;
extern std::atomic<int> at_once_held;
} // namespace signal_state
