#include "host/console/signals.h"

#include <atomic>
#include <csignal>
#include <pthread.h>
#include <unistd.h>

#include "host/console/signal_state.h"
#include "host/console/stray_files.h"

namespace {
using signal_state::at_once_held;
using signal_state::interrupts;
using signal_state::quit;
using signal_state::resized;
using signal_state::stop_requested;

std::atomic<int> continues{0};
std::atomic<int> continues_at_stop{0};
std::atomic<void (*)()> fatal_cleanup{nullptr};
pthread_t run_thread{};
std::atomic<bool> run_thread_known{false};

constexpr int INTERRUPTS[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int FATAL_SIGNALS[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};

void on_interrupt(int) {
    interrupts.fetch_add(1);
}

void on_resize(int) {
    resized.store(true);
}

void on_terminal_stop(int) {
    continues_at_stop.store(continues.load());
    stop_requested.store(true);
}

void on_continue(int) {
    continues.fetch_add(1);
}

void on_fatal(int signal_number) {
    if (void (*cleanup)() = fatal_cleanup.exchange(nullptr)) {
        cleanup();
    }
    std::signal(signal_number, SIG_DFL);
    std::raise(signal_number);
}

// The first stops the run where it next looks; one that comes while that is still on its way
// (a run stuck where it does not look) is obeyed at once, the run's temporaries taken away
// first, unless the run is in a step that must not be cut in two. On the run's own thread, so
// that it makes nothing meanwhile.
void on_quit(int signal_number) {
    if (run_thread_known.load() && !pthread_equal(pthread_self(), run_thread)) {
        pthread_kill(run_thread, signal_number);
        return;
    }
    if (quit.exchange(true) && at_once_held.load() == 0) {
        remove_strays();
        on_fatal(signal_number);
    }
}

void install(int signal_number, void (*handler)(int), int flags) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = flags;
    sigaction(signal_number, &action, nullptr);
}

// A signal the caller ignores (`nohup`, a shell's `trap '' INT`, a script's background job)
// stays ignored: the caller has said that this run is not to be stopped by it.
void install_unless_ignored(int signal_number, void (*handler)(int), int flags) {
    struct sigaction current {};
    if (sigaction(signal_number, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) {
        return;
    }
    install(signal_number, handler, flags);
}
} // namespace

void install_signal_handlers() {
    run_thread = pthread_self();
    run_thread_known.store(true);
    // Restarted system calls keep stdio writes whole; waits that must notice an interrupt use
    // poll, which a signal always interrupts.
    for (const int s : INTERRUPTS) {
        install_unless_ignored(s, on_interrupt, SA_RESTART);
    }
    install_unless_ignored(SIGQUIT, on_quit, SA_RESTART);
    install(SIGWINCH, on_resize, SA_RESTART);
    install(SIGPIPE, SIG_IGN, 0);
}

void catch_terminal_stop() {
    install(SIGCONT, on_continue, SA_RESTART);
    install_unless_ignored(SIGTSTP, on_terminal_stop, SA_RESTART);
}

void suspend_now() {
    // A wrapper (a shell script, make) stops at Ctrl+Z at once, so `fg` may have continued the
    // job before we got here: then there is nothing to stop for.
    if (continues.load() != continues_at_stop.load()) {
        return;
    }
    // The whole job stops, as its shell expects of Ctrl+Z; the signal is taken by this thread as
    // the call returns, before the handler is back.
    install(SIGTSTP, SIG_DFL, 0);
    ::kill(0, SIGTSTP);
    install(SIGTSTP, on_terminal_stop, SA_RESTART);
}

void set_fatal_signal_cleanup(void (*cleanup)()) {
    fatal_cleanup.store(cleanup);
    for (const int s : FATAL_SIGNALS) {
        install(s, cleanup != nullptr ? on_fatal : SIG_DFL, SA_RESETHAND);
    }
}
