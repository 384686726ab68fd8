// The console's events on Windows. Ctrl+C, closing the console, logging off and shutting down
// are interrupts; Ctrl+Break is the quit (a second one takes the run's temporaries away and
// ends the process at once). The console has no job control, and its size is asked, not told.
#include "host/console/signals.h"

#include <csignal>
#include <windows.h>

#include "host/console/signal_state.h"
#include "host/console/stray_files.h"
#include "host/core/exit_status.h"

namespace {
constexpr int FATAL_SIGNALS[] = {SIGSEGV, SIGILL, SIGFPE, SIGABRT};
void (*volatile fatal_cleanup)() = nullptr;

void on_fatal(int signal_number) {
    if (void (*cleanup)() = fatal_cleanup) {
        fatal_cleanup = nullptr;
        cleanup();
    }
    std::signal(signal_number, SIG_DFL);
    std::raise(signal_number);
}

// On a thread of the console's own, while the run goes on.
BOOL WINAPI on_console_event(DWORD event) {
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        signal_state::interrupts.fetch_add(1);
        return TRUE;
    case CTRL_BREAK_EVENT:
        if (signal_state::quit.exchange(true) && signal_state::at_once_held.load() == 0) {
            remove_strays();
            ::ExitProcess(EXIT_QUIT);
        }
        return TRUE;
    default:
        return FALSE;
    }
}
} // namespace

void install_signal_handlers() {
    ::SetConsoleCtrlHandler(on_console_event, TRUE);
    // The status and progress lines are redrawn with ANSI sequences, which a console shows
    // (rather than prints) only when asked to.
    const HANDLE errors = ::GetStdHandle(STD_ERROR_HANDLE);
    DWORD mode = 0;
    if (::GetConsoleMode(errors, &mode)) {
        ::SetConsoleMode(errors, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
    }
}

void catch_terminal_stop() {}

void suspend_now() {}

void set_fatal_signal_cleanup(void (*cleanup)()) {
    fatal_cleanup = cleanup;
    for (const int s : FATAL_SIGNALS) {
        std::signal(s, cleanup != nullptr ? on_fatal : SIG_DFL);
    }
}
