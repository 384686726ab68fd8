#pragma once
#include <functional>

// SIGINT, SIGTERM and SIGHUP are counted rather than fatal: the first winds the show down as a
// key would, a second one stops the run at once. SIGQUIT stops it at once too (a second
// SIGQUIT is obeyed as it comes, the run's temporaries taken away: see stray_files.h). SIGWINCH
// is noted. SIGPIPE is ignored: a write to a closed pipe fails, and the output that made it ends
// the run quietly. A signal the caller ignores stays ignored. The run installs them before
// anything else.
void install_signal_handlers();
int interrupts_received();
// Whether the run must stop at once (a SIGQUIT, a second interrupt): `stop_if_asked` throws.
bool stop_at_once_asked();
// Throws HostError once the run must stop at once: 130 after a second interrupt, 131 after
// SIGQUIT. Nothing is then written and nothing said. The first time it is called after the
// first interrupt, it runs the `on_first_interrupt` action.
void stop_if_asked();
// While one lives (on the run's thread), a second SIGQUIT is only noted, as the first is, and
// `stop_if_asked` tells of it: for the steps that must not be cut in two (a temporary made and
// registered, the outputs given their names).
class AtOnceHeld {
  public:
    AtOnceHeld();
    ~AtOnceHeld();
    AtOnceHeld(const AtOnceHeld&) = delete;
    AtOnceHeld& operator=(const AtOnceHeld&) = delete;
};

// What to do, on the run's own thread, once the first interrupt has come (e.g. tell the user
// how to stop at once): every wait of the run looks with `stop_if_asked`.
void on_first_interrupt(std::function<void()> action);
// True once for every change of the terminal's size.
bool take_terminal_resize();

// Ctrl+Z is noted rather than obeyed at once, so that the terminal can be given back first; then
// `suspend_now` stops the process group (unless it was continued meanwhile) and the process goes
// on from there when continued.
void catch_terminal_stop();
bool take_terminal_stop();
void suspend_now();

// Run on a fatal signal (a crash, an abort, a second SIGQUIT) before the default action, e.g.
// to give the terminal back; it must be async-signal-safe.
void set_fatal_signal_cleanup(void (*cleanup)());
