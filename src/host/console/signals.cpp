/*
 * Lets the run act, at points of its own choosing, on signals noted in shared atomics. When the
 * run polls, a quit or a second interrupt becomes a HostError thrown from that call, while a first
 * interrupt runs the registered action.
 */
#include "host/console/signals.h"

#include "host/console/signal_state.h"
#include "host/core/exit_status.h"
#include "host/core/host_error.h"

namespace signal_state {
std::atomic<int> interrupts{0};
std::atomic<bool> quit{false};
std::atomic<bool> resized{false};
std::atomic<bool> stop_requested{false};
std::atomic<int> at_once_held{0};
} // namespace signal_state

namespace {
using signal_state::at_once_held;
using signal_state::interrupts;
using signal_state::quit;

std::function<void()> first_interrupt_action;
bool first_interrupt_seen = false;
} // namespace

int interrupts_received() {
    return interrupts.load();
}

bool stop_at_once_asked() {
    return quit.load() || interrupts.load() >= 2;
}

void stop_if_asked() {
    if (quit.load()) {
        throw HostError{EXIT_QUIT, {}};
    }
    if (interrupts.load() >= 2) {
        throw HostError{EXIT_INTERRUPTED, {}};
    }
    if (interrupts.load() == 1 && !first_interrupt_seen) {
        // Set before the action runs, so a nested poll cannot start it again. It is set even with
        // no action registered: one registered later does not run for this interrupt.
        first_interrupt_seen = true;
        if (first_interrupt_action) {
            first_interrupt_action();
        }
    }
}

void on_first_interrupt(std::function<void()> action) {
    first_interrupt_action = std::move(action);
}

AtOnceHeld::AtOnceHeld() {
    // A count rather than a flag lets holds nest: the last one destroyed ends the hold.
    at_once_held.fetch_add(1);
}

AtOnceHeld::~AtOnceHeld() {
    at_once_held.fetch_sub(1);
}

bool take_terminal_resize() {
    // Reading and clearing are one step, so a resize noted meanwhile is not lost; several between
    // two calls count as one.
    return signal_state::resized.exchange(false);
}

bool take_terminal_stop() {
    return signal_state::stop_requested.exchange(false);
}
