#pragma once
#include <cstddef>
#include <cstdint>

// Plays the start of the show (controller detection, mode search, mode set, the fractal, one
// presentation and the DAC services) on a PC whose video BIOS takes every answer from `data`:
// status and register values, and the bytes of the blocks it fills. The show may end through a
// fatal error; an emulated-PC fault (a stray access) is let through as the failure it is.
void run_show_start_on_fuzzed_bios(const uint8_t* data, size_t size);
