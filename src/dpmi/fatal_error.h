#pragma once

// Puts the video BIOS into `mode` (a standard mode number, 3 for 80 x 25 colour text).
void set_text_mode(int mode);

// Returns the display to text mode 3, writes "<message> code <code>" on the standard error
// stream and ends the program with status -1.
[[noreturn]] void fatal_error(const char* message, int code);
