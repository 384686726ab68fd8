#pragma once

// SIGINT, SIGTERM and SIGHUP are counted rather than fatal: the first winds the show down as a
// key would, a second one aborts the run. SIGWINCH is noted, SIGPIPE ignored (a closed pipe is
// an error of the write).
void install_signal_handlers();
int interrupts_received();
// Throws HostError (status 130) once a second interrupt has come.
void abort_if_interrupted_twice();
// True once for every change of the terminal's size.
bool take_terminal_resize();

// Ctrl+Z is noted rather than obeyed at once, so that the terminal can be given back first; the
// process then stops itself with `suspend_now` and goes on from there when continued.
void catch_terminal_stop();
bool take_terminal_stop();
void suspend_now();

// Run on a fatal signal (a crash, an abort) before the default action, e.g. to give the
// terminal back; it must be async-signal-safe.
void set_fatal_signal_cleanup(void (*cleanup)());
