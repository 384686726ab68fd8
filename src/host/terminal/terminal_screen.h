#pragma once
#include "host/terminal/terminal_colours.h"

// The terminal as the terminal view borrows it: keys unbuffered and unechoed on standard input,
// the alternate screen with the cursor hidden on its own descriptor of the terminal. Whatever
// way the program ends (return, exception, exit, a fatal signal), the terminal is given back
// as it was found. There is one terminal, so this state is the process's.
namespace terminal_screen {

// Opens the terminal that standard output names, for non-blocking writes of our own (the
// shell's descriptor stays as it was), and returns how it takes colours. Throws HostError
// (69) when there is none, or when it cannot show pictures (TERM=dumb).
TerminalColours open();
int output_descriptor();

// Keys one by one, without echo; Ctrl+C still interrupts. Does nothing unless standard input
// is a terminal.
void take_keys();
// The alternate screen, cleared to black, cursor hidden.
void enter_picture();
// Back to the normal screen with the cursor shown.
void leave_picture();
// Everything back as it was found; safe to call more than once, and from a signal handler.
void restore();

} // namespace terminal_screen
