#include "host/session.h"

#include <cstdio>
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
} // namespace

void warn(const std::string& message) {
    std::fprintf(stderr, "trails: %s\n", message.c_str());
}

Session::Session(const Options& options)
    : options_(options), aspect_(display_aspect(options.view.square_pixels)) {}

Session::~Session() {
    close_view();
}

std::optional<int> Session::open() {
    install_signal_handlers();
    try {
        if (const auto status = open_outputs()) {
            return status;
        }
        return open_view();
    } catch (const HostError& early) {
        return abort(early);
    }
}

std::optional<int> Session::open_outputs() {
    const OutputOptions& wanted = options_.outputs;
    std::string error;
    if (!wanted.timing_log_path.empty()) {
        auto log = std::make_unique<TimingLog>();
        if (!log->open(wanted.timing_log_path, error)) {
            return fail(EXIT_CANNOT_CREATE, error);
        }
        outputs_.push_back(std::move(log));
    }
    if (!options_.frame_hashes_path.empty()) {
        hashes_ = std::make_unique<FrameHashLog>();
        if (!hashes_->open(options_.frame_hashes_path)) {
            return fail(EXIT_CANNOT_CREATE, hashes_->error());
        }
    }
    if (!wanted.record_path.empty()) {
        const RecordingFormat format = *recording_format_of(wanted.record_path);
        const PixelSize size = wanted.record_size.value_or(
            default_recording_size(format, options_.view.square_pixels));
        const ScanOutSelection selection{wanted.record_range, 1};
        const Ratio pixel_aspect = sample_aspect(size, aspect_);
        if (format == RecordingFormat::y4m) {
            auto recorder = std::make_unique<Y4mRecorder>(selection, size, pixel_aspect);
            if (!recorder->open(wanted.record_path, error)) {
                return fail(EXIT_CANNOT_CREATE, error);
            }
            outputs_.push_back(std::move(recorder));
        } else {
            auto recorder = std::make_unique<FfmpegRecorder>(format, selection, size, pixel_aspect);
            int status = 0;
            if (!recorder->open(wanted.record_path, error, status)) {
                return fail(status, error);
            }
            outputs_.push_back(std::move(recorder));
        }
    }
    if (!wanted.screenshots.empty()) {
        auto shots =
            std::make_unique<Screenshots>(wanted.screenshots, wanted.picture_size, aspect_);
        if (!shots->open(error)) {
            return fail(EXIT_CANNOT_CREATE, error);
        }
        outputs_.push_back(std::move(shots));
    }
    if (!wanted.png_directory.empty()) {
        auto directory =
            std::make_unique<PngDirectory>(wanted.png_directory, wanted.picture_size, aspect_);
        if (!directory->open(error)) {
            return fail(EXIT_CANNOT_CREATE, error);
        }
        outputs_.push_back(std::move(directory));
    }
    if (!wanted.contact_sheet_path.empty()) {
        auto sheet = std::make_unique<ContactSheet>(aspect_);
        if (!sheet->open(wanted.contact_sheet_path, error)) {
            return fail(EXIT_CANNOT_CREATE, error);
        }
        outputs_.push_back(std::move(sheet));
    }
    return std::nullopt;
}

std::optional<int> Session::open_view() {
    std::string error;
    const ViewOptions& view = options_.view;
    if (options_.headless) {
        if (::isatty(STDERR_FILENO)) {
            progress_ = std::make_unique<ProgressBar>(SHOW_SCAN_OUTS);
        }
        return std::nullopt;
    }
    if (view.terminal) {
        terminal_ = TerminalView::open(aspect_, error);
        if (!terminal_) {
            return fail(EXIT_NO_SERVICE, error);
        }
        return std::nullopt;
    }
    WindowSettings settings;
    settings.aspect = aspect_;
    settings.size =
        view.window_size.value_or(view.square_pixels ? PixelSize{960, 600} : PixelSize{960, 720});
    settings.fullscreen = view.fullscreen;
    settings.integer_scale = view.integer_scale;
    settings.vsync = view.vsync;
    window_ = SdlWindow::open(settings, error);
    if (!window_) {
        return fail(EXIT_NO_SERVICE, error);
    }
    return std::nullopt;
}

std::unique_ptr<Clock> Session::make_clock() {
    if (options_.headless && !options_.real_time) {
        return std::make_unique<VirtualClock>();
    }
    if (window_ && window_->synchronised()) {
        return std::make_unique<RefreshClock>([this] { window_->present_at_refresh(); });
    }
    return std::make_unique<RealClock>();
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
    if (progress_) {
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
    abort_if_interrupted_twice();
    // The show polls several times a frame; asking the display or the terminal for events a
    // few hundred times a second is plenty for keys and costs much less.
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const int64_t now_ns = int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
    if (now_ns - last_event_poll_ns_ < EVENT_POLL_INTERVAL_NS) {
        return;
    }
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

int Session::finish(int show_status) {
    close_view();
    try {
        for (const auto& output : outputs_) {
            output->finish();
        }
    } catch (const HostError& failure) {
        return abort(failure);
    }
    if (hashes_ && !hashes_->finish()) {
        return fail(EXIT_WRITE_FAILED, hashes_->error());
    }
    outputs_.clear();
    return interrupts_received() > 0 ? EXIT_INTERRUPTED : show_status;
}

int Session::abort(const HostError& abort) {
    close_view();
    outputs_.clear();
    hashes_.reset();
    if (!abort.message.empty()) {
        warn(abort.message);
    }
    return abort.status;
}

int Session::fail(int status, const std::string& message) {
    close_view();
    warn(message);
    return status;
}
