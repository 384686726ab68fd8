/*
 * Feeds a buffer to a descriptor in as many writes as it takes, and between fruitless tries looks
 * at whether the run must stop. A full descriptor is polled in short waits, so a silent reader
 * holds up that look only briefly. Without an interrupt the wait has no limit of its own; after
 * one, lack of progress ends it with an exception.
 */
#include "host/outputs/reader_write.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include "host/console/signals.h"
#include "host/core/exit_status.h"
#include "host/core/host_error.h"

namespace {
// As for a stuck encoder: more than a reader that is still reading ever pauses.
constexpr auto STUCK_AFTER = std::chrono::seconds(5);
constexpr int LOOK_EVERY_MS = 50;
} // namespace

int write_to_reader(int descriptor, const void* data, size_t bytes, const std::string& name) {
    using Clock = std::chrono::steady_clock;
    const auto* at = static_cast<const char*>(data);
    Clock::time_point progress = Clock::now();
    // The clock's epoch stands for "no interrupt noticed yet".
    Clock::time_point interrupt_seen{};
    while (bytes > 0) {
        const ssize_t written = ::write(descriptor, at, bytes);
        if (written > 0) {
            at += written;
            bytes -= static_cast<size_t>(written);
            progress = Clock::now();
            continue;
        }
        if (written < 0 && errno != EINTR && errno != EAGAIN) {
            return errno;
        }
        if (written < 0 && errno == EAGAIN) {
            pollfd room{descriptor, POLLOUT, 0};
            if (::poll(&room, 1, LOOK_EVERY_MS) > 0) {
                continue; // room, or a reader gone (the write then says EPIPE)
            }
        }
        stop_if_asked();
        if (interrupts_received() > 0) {
            const Clock::time_point now = Clock::now();
            if (interrupt_seen == Clock::time_point{}) {
                interrupt_seen = now;
            }
            // Counted from the later of the two moments: a reader silent for a minute before the
            // interrupt still gets 5 seconds, and one that takes bytes 3 seconds after it has
            // until second 8.
            if (now - std::max(progress, interrupt_seen) >= STUCK_AFTER) {
                throw HostError{EXIT_INTERRUPTED,
                                name + " took nothing in for " +
                                    std::to_string(std::chrono::seconds(STUCK_AFTER).count()) +
                                    " seconds after the interrupt: stopped"};
            }
        }
    }
    return 0;
}

// Adds the flag to those already set. It belongs to the open file description, so duplicates of
// the descriptor share it.
void set_non_blocking(int descriptor) {
    ::fcntl(descriptor, F_SETFL, ::fcntl(descriptor, F_GETFL) | O_NONBLOCK);
}
