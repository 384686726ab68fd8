/*
 * Shows the newest scan-out and the timeline in the terminal and reads its keys. The caller's
 * thread leaves copies of frames and status under mutex_ and wakes a writer thread, which encodes
 * and writes them, so a slow terminal costs skipped frames instead of holding up the show.
 * Entering and leaving the picture, suspending and measuring the terminal stay on the caller's
 * thread. The writer has to be joined before the screen is given back, or its bytes would land on
 * the shell's screen.
 */
#include "host/terminal/terminal_view.h"
#include "host/terminal/open_terminal.h"

#include <cerrno>
#include <chrono>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "host/console/signals.h"
#include "host/input/keys.h"
#include "host/terminal/terminal_screen.h"
#include "host/terminal/terminal_timeline.h"

namespace {
// How long a frame that is being written may take to finish once the view is closing.
constexpr auto CLOSING_GRACE = std::chrono::milliseconds(300);
} // namespace

std::unique_ptr<View> open_terminal(Ratio aspect) {
    return TerminalView::open(aspect);
}

// terminal_screen::open comes first because it throws when the terminal will not do, before there
// is anything to undo. The writer starts last, as it reads colours_ without the lock.
std::unique_ptr<TerminalView> TerminalView::open(Ratio aspect) {
    const TerminalColours colours = terminal_screen::open();
    std::unique_ptr<TerminalView> self(new TerminalView());
    self->aspect_ = aspect;
    self->colours_ = colours;
    self->keys_from_terminal_ = ::isatty(STDIN_FILENO) != 0;
    terminal_screen::take_keys();
    catch_terminal_stop();
    self->start_writer();
    return self;
}

// Call it only while no writer runs: the flags are set without the lock. A frame still waiting is
// dropped, but a waiting status is kept for the new writer.
void TerminalView::start_writer() {
    stopping_ = false;
    fresh_ = false;
    writer_ = std::thread([this] { writer_failure_.run([this] { write_frames(); }); });
}

// Does nothing without a writer, so it may be called repeatedly. The flag is set under the lock,
// so that the writer cannot miss it between testing its condition and going to sleep.
void TerminalView::stop_writer() {
    if (writer_.joinable()) {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_one();
        writer_.join();
    }
}

// Ctrl+Z: the shell gets its terminal back as it was; on `fg` the picture returns, drawn anew.
void TerminalView::suspend() {
    // In text mode there is no writer, and none must be started on the way back.
    const bool was_showing = writer_.joinable();
    stop_writer();
    terminal_screen::restore();
    suspend_now();
    // restore has cleared the flag of the input settings, so this saves them afresh, as the shell
    // left them, and changes them again.
    terminal_screen::take_keys();
    // Makes the next `show` enter the alternate screen again and measure the terminal, whose size
    // may have changed in the meantime.
    showing_ = false;
    layout_known_ = false;
    if (was_showing) {
        start_writer();
    }
}

// Joins the writer first: destroying a std::thread that is still joinable would terminate the
// program.
TerminalView::~TerminalView() {
    leave_picture();
    terminal_screen::restore();
}

CellLayout TerminalView::current_layout() {
    // Measures only at first, after a suspend or on a noted resize; otherwise the stored layout
    // serves. Only the caller's thread touches layout_ and screen_, and the writer gets copies
    // through `show`.
    if (!layout_known_ || take_terminal_resize()) {
        winsize size{};
        if (ioctl(terminal_screen::output_descriptor(), TIOCGWINSZ, &size) != 0 ||
            size.ws_col == 0 || size.ws_row == 0) {
            size.ws_col = 80;
            size.ws_row = 24;
        }
        // The bottom row is the timeline's, where there is a row to spare.
        const int picture_rows = size.ws_row > 1 ? size.ws_row - 1 : size.ws_row;
        layout_ = fit_cells(size.ws_col, picture_rows, aspect_);
        screen_ = {size.ws_col, size.ws_row};
        layout_known_ = true;
    }
    return layout_;
}

// Raises the writer's failure on the caller's thread, at the next `show` or take_events. The
// thread is joined first, so it no longer runs when the exception leaves.
void TerminalView::rethrow_writer_failure() {
    if (writer_failure_.failed()) {
        stop_writer();
        writer_failure_.rethrow();
    }
}

void TerminalView::show(const ScanOut& picture) {
    rethrow_writer_failure();
    // No writer means text mode: the frame is dropped and the normal screen stays.
    if (!writer_.joinable()) {
        return;
    }
    if (!showing_) {
        showing_ = true;
        // Must be sent before the writer gets its first frame, as it clears the screen.
        terminal_screen::enter_picture();
    }
    const CellLayout layout = current_layout();
    {
        std::lock_guard lock(mutex_);
        // Overwrites a frame the writer has not taken yet: the newest one counts. The pixels are
        // copied, so the writer does not depend on the caller's buffer.
        newest_.assign(picture.pixels,
                       picture.pixels + static_cast<size_t>(picture.width) * picture.height);
        newest_width_ = picture.width;
        newest_height_ = picture.height;
        newest_layout_ = layout;
        newest_screen_ = screen_;
        fresh_ = true;
    }
    wake_.notify_one();
}

void TerminalView::show_status(const PlaybackStatus& status) {
    {
        std::lock_guard lock(mutex_);
        newest_status_ = status;
        status_fresh_ = true;
    }
    wake_.notify_one();
}

void TerminalView::take_events(std::vector<ViewEvent>& events) {
    rethrow_writer_failure();
    // Handled before the test for keys, so that Ctrl+Z works even when standard input is not a
    // terminal.
    if (take_terminal_stop()) {
        suspend();
    }
    if (input_closed_ || !keys_from_terminal_) {
        return;
    }
    pollfd ready{STDIN_FILENO, POLLIN, 0};
    // The zero timeout keeps this from waiting. Since poll has announced input, a read of 0 bytes
    // means its end, and later calls stop reading; an error only ends this call.
    while (::poll(&ready, 1, 0) > 0 && (ready.revents & POLLIN) != 0) {
        unsigned char bytes[64];
        const ssize_t count = ::read(STDIN_FILENO, bytes, sizeof bytes);
        if (count <= 0) {
            input_closed_ = count == 0;
            return;
        }
        for (ssize_t i = 0; i < count; ++i) {
            // The key list would be too small to read in character cells: '?' stays the show's.
            const auto host_key = hotkey_for_character(bytes[i]);
            if (host_key && *host_key != Hotkey::help) {
                events.push_back({ViewEvent::Kind::hotkey, 0, *host_key});
            } else {
                events.push_back({ViewEvent::Kind::key, bios_key_for_character(bytes[i])});
            }
        }
    }
}

// Going back to graphics only starts the writer; the alternate screen returns with the next
// `show`, so the text stays visible until there is a picture.
void TerminalView::mode_changed(bool graphics) {
    if (graphics) {
        return_to_picture();
    } else {
        leave_picture();
    }
}

void TerminalView::leave_picture() {
    stop_writer();
    terminal_screen::leave_picture();
    showing_ = false;
}

void TerminalView::return_to_picture() {
    if (!writer_.joinable()) {
        start_writer();
    }
}

// The writer thread's loop. It holds the lock only to take over what is new; encoding and writing
// happen outside it, so `show` does not wait for the terminal.
void TerminalView::write_frames() {
    std::vector<uint32_t> picture;
    int width = 0;
    int height = 0;
    CellLayout layout;
    PixelSize screen;
    PlaybackStatus status;
    bool have_status = false;
    // What the screen holds, as encode_cells left it. It starts empty with each new writer, so the
    // first picture is drawn in full.
    CellPicture shown;
    std::string bytes;
    std::string timeline;
    std::string timeline_shown;
    for (;;) {
        bool new_picture = false;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return fresh_ || status_fresh_ || stopping_; });
            // Tested before the fresh flags, so a frame that waits when the view closes is not
            // begun.
            if (stopping_) {
                return;
            }
            if (fresh_) {
                // Swapping avoids a second copy under the lock and hands the old buffer back for
                // the next `assign` to reuse.
                picture.swap(newest_);
                width = newest_width_;
                height = newest_height_;
                layout = newest_layout_;
                screen = newest_screen_;
                fresh_ = false;
                new_picture = true;
            }
            if (status_fresh_) {
                // Kept beyond this round: a status that comes before the first picture is drawn
                // together with it.
                status = newest_status_;
                have_status = true;
                status_fresh_ = false;
            }
        }
        bytes.clear();
        if (new_picture) {
            // A new layout clears the screen, the timeline's row too.
            if (!(shown.layout == layout) || shown.pixels.pixels.empty()) {
                timeline_shown.clear();
            }
            encode_cells(shown, cells_of(picture.data(), width, height, layout, colours_), bytes);
        }
        // Only under a picture: the timeline's row is the one below it.
        if (have_status && !shown.pixels.pixels.empty() && screen.height > layout.rows) {
            timeline = timeline_row(status, screen.width);
            if (timeline != timeline_shown) {
                // Rows count from 1 here, so the height itself names the bottom row: 24 on a
                // terminal of 24 rows.
                bytes += "\033[" + std::to_string(screen.height) + ";1H";
                bytes += timeline;
                timeline_shown = timeline;
            }
        }
        // A write given up ends the thread without an exception, so there is nothing to rethrow.
        // `shown` may then be ahead of the screen, but it goes with the thread.
        if (!bytes.empty() && !write_out(bytes)) {
            return;
        }
    }
}

// Writes as the terminal takes it, looking up now and then to see whether the view is closing.
bool TerminalView::write_out(const std::string& bytes) {
    const int fd = terminal_screen::output_descriptor();
    const char* at = bytes.data();
    size_t left = bytes.size();
    // The clock's zero point stands for no deadline yet.
    std::chrono::steady_clock::time_point deadline{};
    while (left > 0) {
        const ssize_t written = ::write(fd, at, left);
        if (written > 0) {
            at += written;
            left -= static_cast<size_t>(written);
            continue;
        }
        if (written < 0 && errno != EAGAIN && errno != EINTR) {
            return false; // the terminal went away
        }
        pollfd wait{fd, POLLOUT, 0};
        ::poll(&wait, 1, 50);
        bool closing = false;
        {
            std::lock_guard lock(mutex_);
            closing = stopping_;
        }
        // Looked at only when a write stalls. The first stall after closing sets the deadline and
        // later progress does not extend it, so a stuck terminal holds up the join for little more
        // than 300 ms. Within that time the frame can still finish rather than break off inside an
        // escape sequence.
        if (closing) {
            const auto now = std::chrono::steady_clock::now();
            if (deadline == std::chrono::steady_clock::time_point{}) {
                deadline = now + CLOSING_GRACE;
            } else if (now > deadline) {
                return false;
            }
        }
    }
    return true;
}
