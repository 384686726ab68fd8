/*
 * Borrows the process's terminal and gives it back. open checks the terminal, gets a descriptor
 * for output and installs the exit and crash hooks; take_keys and enter_picture then change the
 * input settings and the screen, each setting a flag that tells restore what to undo. The flags
 * are atomic since restore may also run from a signal handler in the middle of these calls. open
 * must come first, as write_all sends nothing without a descriptor.
 */
#include "host/terminal/terminal_screen.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <string>
#include <termios.h>
#include <unistd.h>

#include "host/console/signals.h"
#include "host/core/exit_status.h"
#include "host/core/host_error.h"

namespace {
constexpr char ENTER[] = "\033[?1049h\033[?25l\033[0m\033[2J";
constexpr char LEAVE[] = "\033[0m\033[?25h\033[?1049l";

int output = -1;
termios saved_input{};
std::atomic<bool> input_changed{false};
std::atomic<bool> picture_shown{false};
std::atomic<bool> exit_hook_installed{false};

// Async-signal-safe: write and poll only, and a bounded wait for a terminal that is slow.
void write_all(const char* text, size_t length) {
    // Counted over the whole call and not reset by progress: 20 waits of up to 50 ms bound the
    // waiting to about a second, after which the rest of the text is dropped.
    int stalls = 0;
    while (length > 0 && output >= 0) {
        const ssize_t written = ::write(output, text, length);
        if (written > 0) {
            text += written;
            length -= static_cast<size_t>(written);
            continue;
        }
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written < 0 && errno == EAGAIN && ++stalls <= 20) {
            pollfd wait{output, POLLOUT, 0};
            ::poll(&wait, 1, 50);
            continue;
        }
        return;
    }
}

void restore_at_exit() {
    terminal_screen::restore();
}

void install_hooks() {
    // atexit adds an entry at each call, so a later open must not register the function again.
    if (!exit_hook_installed.exchange(true)) {
        std::atexit(restore_at_exit);
    }
    set_fatal_signal_cleanup(terminal_screen::restore);
}
} // namespace

namespace terminal_screen {

TerminalColours open() {
    if (!::isatty(STDOUT_FILENO)) {
        throw HostError{EXIT_NO_SERVICE, "--terminal: standard output is not a terminal"};
    }
    const char* term = std::getenv("TERM");
    const std::optional<TerminalColours> colours = terminal_colours(term, std::getenv("COLORTERM"));
    if (!colours) {
        throw HostError{EXIT_NO_SERVICE, std::string("--terminal: this terminal (TERM=") +
                                             (term != nullptr ? term : "") +
                                             ") cannot show pictures; try --headless"};
    }
    const char* name = ::ttyname(STDOUT_FILENO);
    output = name == nullptr ? -1 : ::open(name, O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (output < 0) {
        throw HostError{EXIT_NO_SERVICE, std::string("--terminal: cannot open the terminal: ") +
                                             std::strerror(errno)};
    }
    install_hooks();
    return *colours;
}

int output_descriptor() {
    return output;
}

void take_keys() {
    // With the input already changed, reading the settings again would save the raw ones as the
    // originals, and restore would put those back.
    if (!::isatty(STDIN_FILENO) || input_changed.load() ||
        ::tcgetattr(STDIN_FILENO, &saved_input) != 0) {
        return;
    }
    termios raw = saved_input;
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    // With both at 0 a read returns at once, with 0 bytes when nothing waits, so a reader has to
    // poll first to tell that from the end of input.
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    if (::tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0) {
        // Set only once saved_input is filled and the change has worked, so restore does not apply
        // settings that were never saved.
        input_changed.store(true);
    }
}

void enter_picture() {
    // The flag goes up before the bytes go out, so a crash during the write still sends LEAVE.
    if (!picture_shown.exchange(true)) {
        write_all(ENTER, sizeof ENTER - 1);
    }
}

void leave_picture() {
    if (picture_shown.exchange(false)) {
        write_all(LEAVE, sizeof LEAVE - 1);
    }
}

void restore() {
    // By Ctrl+Z the shell may have the terminal already (a wrapper stops at once): a process of
    // the background that changes it would be stopped by SIGTTOU half-way.
    struct sigaction ignore {};
    struct sigaction previous {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGTTOU, &ignore, &previous);
    leave_picture();
    if (input_changed.exchange(false)) {
        ::tcsetattr(STDIN_FILENO, TCSANOW, &saved_input);
    }
    ::sigaction(SIGTTOU, &previous, nullptr);
}

} // namespace terminal_screen
