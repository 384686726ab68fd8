#include "host/session.h"

#include <ctime>
#include <unistd.h>

#include "host/exit_status.h"
#include "host/keys.h"
#include "host/pictures/contact_sheet.h"
#include "host/pictures/picture_outputs.h"
#include "host/record/ffmpeg_recorder.h"
#include "host/record/recording_format.h"
#include "host/record/y4m_recorder.h"
#include "host/refresh_clock.h"
#include "host/show_length.h"
#include "host/signals.h"
#include "host/terminal/terminal_view.h"
#include "host/timing_log.h"
#include "host/window/sdl_window.h"

namespace {
constexpr int64_t EVENT_POLL_INTERVAL_NS = 4'000'000;

int64_t monotonic_ns() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

// What the host does for itself on the emulated PC's thread (taking in a scan-out, asking for
// events) is no time of the PC's, which a PC of its own would not have spent.
class HostWork {
  public:
    explicit HostWork(RealClock* clock) : clock_(clock) {
        if (clock_ != nullptr) {
            clock_->begin_host_work();
        }
    }
    ~HostWork() {
        if (clock_ != nullptr) {
            clock_->end_host_work();
        }
    }
    HostWork(const HostWork&) = delete;
    HostWork& operator=(const HostWork&) = delete;

  private:
    RealClock* clock_;
};

PixelSize default_recording_size(RecordingFormat format, bool square_pixels) {
    switch (format) {
    case RecordingFormat::y4m:
        return {320, 200};
    case RecordingFormat::gif:
        return square_pixels ? PixelSize{640, 400} : PixelSize{640, 480};
    default:
        return square_pixels ? PixelSize{960, 600} : PixelSize{960, 720};
    }
}

std::unique_ptr<ScanOutOutput> make_recorder(const OutputOptions& wanted, bool square_pixels,
                                             Ratio aspect) {
    const RecordingFormat format = *recording_format_of(wanted.record_path);
    const PixelSize size =
        wanted.record_size.value_or(default_recording_size(format, square_pixels));
    const ScanOutSelection selection{wanted.record_range, 1};
    const Ratio pixel_aspect = sample_aspect(size, aspect);
    if (format == RecordingFormat::y4m) {
        return std::make_unique<Y4mRecorder>(wanted.record_path, selection, size, pixel_aspect);
    }
    return std::make_unique<FfmpegRecorder>(wanted.record_path, format, selection, size,
                                            pixel_aspect);
}
} // namespace

Session::Session(const Options& options)
    : options_(options), aspect_(display_aspect(options.view.square_pixels)) {}

Session::~Session() {
    on_first_interrupt(nullptr);
    close_view();
}

void Session::open() {
    install_signal_handlers();
    on_first_interrupt([this] {
        // The terminal view holds the screen until it closes; `finish` tells it then.
        if (!terminal_) {
            tell_how_to_stop_at_once();
        }
    });
    open_outputs();
    open_view();
}

// In this order, so that of several outputs that cannot be made the first named here is the
// one reported.
void Session::open_outputs() {
    const OutputOptions& wanted = options_.outputs;
    if (!wanted.timing_log_path.empty()) {
        outputs_.push_back(std::make_unique<TimingLog>(wanted.timing_log_path));
    }
    if (!options_.frame_hashes_path.empty()) {
        hashes_ = std::make_unique<FrameHashLog>(options_.frame_hashes_path);
    }
    if (!wanted.record_path.empty()) {
        outputs_.push_back(make_recorder(wanted, options_.view.square_pixels, aspect_));
    }
    if (!wanted.screenshots.empty()) {
        outputs_.push_back(std::make_unique<Screenshots>(wanted.screenshots, wanted.picture_size,
                                                         aspect_, folders_));
    }
    if (!wanted.png_directory.empty()) {
        outputs_.push_back(std::make_unique<PngDirectory>(wanted.png_directory, wanted.picture_size,
                                                          aspect_, folders_));
    }
    if (!wanted.contact_sheet_path.empty()) {
        outputs_.push_back(
            std::make_unique<ContactSheet>(wanted.contact_sheet_path, aspect_, folders_));
    }
}

void Session::open_view() {
    const ViewOptions& view = options_.view;
    if (options_.headless) {
        if (::isatty(STDERR_FILENO)) {
            progress_ = std::make_unique<ProgressBar>(SHOW_SCAN_OUTS);
        }
        return;
    }
    if (view.terminal) {
        terminal_ = TerminalView::open(aspect_);
        return;
    }
    WindowSettings settings;
    settings.aspect = aspect_;
    settings.size =
        view.window_size.value_or(view.square_pixels ? PixelSize{960, 600} : PixelSize{960, 720});
    settings.fullscreen = view.fullscreen;
    settings.integer_scale = view.integer_scale;
    settings.vsync = view.vsync;
    window_ = SdlWindow::open(settings);
}

std::unique_ptr<Clock> Session::make_clock() {
    if (options_.headless && !options_.real_time) {
        return std::make_unique<VirtualClock>();
    }
    if (window_ && window_->synchronised()) {
        return std::make_unique<RefreshClock>([this] { window_->present_at_refresh(); });
    }
    auto clock = std::make_unique<RealClock>();
    real_clock_ = clock.get();
    return clock;
}

void Session::attach(Machine& machine) {
    machine.card().add_scan_out_sink([this](const ScanOut& picture) { take(picture); });
    machine.card().on_mode_set = [this](const ModeDescription* mode) {
        if (mode == nullptr) {
            // Text mode: the screen is the program's again, for what it may still write.
            if (terminal_) {
                terminal_->leave_picture();
            }
            if (progress_) {
                progress_->clear();
            }
        }
    };
    machine.host_poll = [this, &machine] { poll(machine); };
}

void Session::take(const ScanOut& picture) {
    const HostWork work(real_clock_);
    scan_outs_ = picture.index + 1;
    for (const auto& output : outputs_) {
        output->take(picture);
    }
    if (hashes_) {
        hashes_->record(picture);
    }
    if (window_) {
        window_->show(picture);
    }
    if (terminal_) {
        terminal_->show(picture);
    }
    if (progress_ && interrupts_received() == 0) {
        progress_->update(picture.index + 1);
    }
}

void Session::poll(Machine& machine) {
    const int interrupts = interrupts_received();
    if (interrupts >= 1 && !interrupt_struck_) {
        // Wound down as a key would: the show goes to its end and every file is completed.
        interrupt_struck_ = true;
        machine.keyboard().strike(BIOS_KEY_ESCAPE);
    }
    stop_if_asked();
    // The show polls several times a frame; asking the display or the terminal for events a
    // few hundred times a second is plenty for keys and costs much less.
    const int64_t now_ns = monotonic_ns();
    if (now_ns - last_event_poll_ns_ < EVENT_POLL_INTERVAL_NS) {
        return;
    }
    const HostWork work(real_clock_);
    last_event_poll_ns_ = now_ns;
    if (window_) {
        window_->poll(machine.keyboard());
    }
    if (terminal_) {
        terminal_->poll(machine.keyboard());
    }
}

void Session::close_view() {
    progress_.reset();
    terminal_.reset();
    window_.reset();
}

// On a terminal, where the wind-down (an encoder finishing its work) may take a while.
void Session::tell_how_to_stop_at_once() {
    if (progress_) {
        progress_->clear();
    }
    notice_.show("trails: stopping; press Ctrl+C again to stop at once");
}

int Session::finish(int show_status) {
    close_view();
    const bool interrupted = interrupts_received() > 0;
    if (show_status != 0) {
        return show_status;
    }
    if (interrupted) {
        tell_how_to_stop_at_once();
    } else {
        // An output the run cannot make fails it before anything is replaced.
        for (const auto& output : outputs_) {
            if (const std::string why = output->missing(scan_outs_); !why.empty()) {
                throw HostError{EXIT_CANNOT_CREATE, why};
            }
        }
    }
    for (const auto& output : outputs_) {
        output->finish();
    }
    if (hashes_) {
        hashes_->finish();
    }
    notice_.clear();
    for (const auto& output : outputs_) {
        output->commit();
    }
    if (hashes_) {
        hashes_->commit();
    }
    folders_.keep();
    outputs_.clear();
    hashes_.reset();
    return interrupted ? EXIT_INTERRUPTED : 0;
}
