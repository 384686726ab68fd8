#pragma once
#include <initializer_list>
#include <string>

#include "trails_process.h"

// Tests that drive the window for real, on an X server of their own (Xvfb), with xdotool.

// False with `missing` set when one of `tools` is not installed.
bool have_tools(std::initializer_list<const char*> tools, std::string& missing);

// Runs the shell `script` in `scratch` with an X server of its own, of 1280x1024; trails is
// "$TRAILS". SDL would fall back to an invisible window without a display: x11 or nothing.
// Its status. The script waits for what the program shows or says, never for a while, with
// these shell functions (each gives up after 15 seconds):
//   wait_for_picture WINDOW FILE [LIT]  captures WINDOW into FILE once more than LIT pixels
//                                       (0 unless given) are not black
//   wait_for_change WINDOW BEFORE FILE  captures WINDOW into FILE once it differs from BEFORE
//   wait_for_lines COUNT PATTERN FILE   returns once FILE has COUNT lines matching PATTERN
int run_with_display(const ScratchDirectory& scratch, const std::string& script);
