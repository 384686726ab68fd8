#include "host/session.h"

#include <chrono>
#include <ctime>
#include <thread>
#include <unistd.h>

#include "host/console/signals.h"
#include "host/core/exit_status.h"
#include "host/core/show_length.h"
#include "host/input/keys.h"
#include "host/outputs/timing_log.h"
#include "host/playback/real_clock.h"
#include "host/playback/refresh_clock.h"
#include "host/png/contact_sheet.h"
#include "host/png/picture_outputs.h"
#include "host/record/make_recording.h"
#include "host/terminal/terminal_view.h"
#include "host/watching.h"
#include "host/window/sdl_window.h"

namespace {
constexpr int64_t EVENT_POLL_INTERVAL_NS = 4'000'000;
// How long a paused show sleeps between looks at the window or the terminal.
constexpr auto PAUSED_POLL_INTERVAL = std::chrono::milliseconds(10);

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

PixelSize default_window_size(const ViewOptions& view) {
    if (view.crt) {
        // The CRT look at 3x2 (4:3) or 4x2 (16:10) whole pixels per card pixel and monitor line.
        return view.square_pixels ? PixelSize{1280, 800} : PixelSize{960, 800};
    }
    return view.square_pixels ? PixelSize{960, 600} : PixelSize{960, 720};
}

constexpr Hotkey WINDOW_HOTKEYS[] = {Hotkey::pause,  Hotkey::step,       Hotkey::screenshot,
                                     Hotkey::record, Hotkey::fullscreen, Hotkey::help};
} // namespace

Session::Session(const Options& options)
    : options_(options), aspect_(display_aspect(options.view.square_pixels)) {}

Session::~Session() {
    on_first_interrupt(nullptr);
    close_view();
}

void Session::open() {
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
        outputs_.push_back(make_recording({wanted.record_path,
                                           {wanted.record_range, 1},
                                           wanted.record_size,
                                           options_.view.square_pixels,
                                           options_.view.crt}));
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
            progress_ = std::make_unique<ProgressBar>(SHOW_SCAN_OUTS *
                                                      std::max<int64_t>(1, options_.passes));
        }
        return;
    }
    if (view.terminal) {
        terminal_ = TerminalView::open(aspect_);
        return;
    }
    WindowSettings settings;
    settings.aspect = aspect_;
    settings.size = view.window_size.value_or(default_window_size(view));
    settings.fullscreen = view.fullscreen;
    settings.integer_scale = view.integer_scale;
    settings.vsync = view.vsync;
    settings.crt = view.crt;
    window_ = SdlWindow::open(settings);
}

std::unique_ptr<Clock> Session::make_clock() {
    if (options_.headless) {
        if (options_.real_time) {
            auto clock = std::make_unique<RealClock>();
            real_clock_ = clock.get();
            return clock;
        }
        return std::make_unique<VirtualClock>();
    }
    if (!watching_) {
        std::unique_ptr<Clock> paced;
        if (window_ && window_->synchronised()) {
            paced = std::make_unique<RefreshClock>([this] { window_->present_at_refresh(); });
        } else {
            auto clock = std::make_unique<RealClock>();
            real_clock_ = clock.get();
            paced = std::move(clock);
        }
        WatchingSettings settings;
        settings.playback.seek = options_.view.seek;
        settings.playback.start_paused = options_.view.start_paused;
        if (window_) {
            settings.playback.offered.assign(std::begin(WINDOW_HOTKEYS), std::end(WINDOW_HOTKEYS));
        }
        settings.aspect = aspect_;
        settings.picture_size = options_.outputs.picture_size;
        settings.square_pixels = options_.view.square_pixels;
        settings.crt = options_.view.crt;
        watching_ = std::make_unique<Watching>(
            settings, std::move(paced), [this] { idle(); },
            [this](const ScanOut& picture) { show(picture); });
    }
    return watching_->clock_for_pass();
}

void Session::attach(Machine& machine) {
    machine.card().add_scan_out_sink([this](const ScanOut& picture) { take(picture); });
    machine_ = &machine;
    machine.card().on_mode_set = [this](const ModeDescription* mode) {
        if (mode != nullptr && terminal_) {
            terminal_->return_to_picture();
        }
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

void Session::next_pass(Machine& machine) {
    first_scan_out_ += machine.card().scan_outs();
    machine_ = nullptr;
}

void Session::take(const ScanOut& card_picture) {
    const HostWork work(real_clock_);
    ScanOut picture = card_picture;
    picture.index += first_scan_out_;
    scan_outs_ = picture.index + 1;
    for (const auto& output : outputs_) {
        output->take(picture);
    }
    if (hashes_) {
        hashes_->record(picture);
    }
    if (watching_) {
        watching_->take(picture);
    }
    if (progress_ && interrupts_received() == 0) {
        progress_->update(picture.index + 1);
    }
}

void Session::show(const ScanOut& picture) {
    if (window_) {
        window_->show(picture);
    }
    if (terminal_) {
        terminal_->show(picture);
    }
}

// The show stands paused: the watcher's keys are looked at now and then meanwhile.
void Session::idle() {
    if (machine_ != nullptr) {
        poll(*machine_);
    }
    if (window_ && window_->synchronised()) {
        window_->present_at_refresh();
    } else {
        std::this_thread::sleep_for(PAUSED_POLL_INTERVAL);
    }
}

void Session::poll(Machine& machine) {
    const int64_t struck = machine.keyboard().struck();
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
    if (now_ns - last_event_poll_ns_ >= EVENT_POLL_INTERVAL_NS) {
        const HostWork work(real_clock_);
        last_event_poll_ns_ = now_ns;
        const auto hotkey = [this](Hotkey key) {
            if (watching_) {
                watching_->act(key);
            }
        };
        if (window_) {
            window_->poll(machine.keyboard(), hotkey);
        }
        if (terminal_) {
            terminal_->poll(machine.keyboard(), hotkey);
        }
    }
    // A key for the show, a closed window or an interrupt: a paused show must run to see it.
    if (watching_ && machine.keyboard().struck() != struck) {
        watching_->key_for_show();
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
    // The last moment a signal decides what the run leaves: Ctrl+\ or a second interrupt that
    // came while the files were being completed leaves them all as they were.
    if (stop_at_once_asked()) {
        stop_if_asked();
    }
    notice_.clear();
    // The watcher's recording is kept only by a run that keeps its files.
    if (watching_) {
        watching_->finish();
    }
    AllOrNone all;
    for (const auto& output : outputs_) {
        output->stage(all);
    }
    if (hashes_) {
        hashes_->stage(all);
    }
    all.commit();
    folders_.keep();
    outputs_.clear();
    hashes_.reset();
    // An interrupt after the show's end (during a GIF's second pass, say) found nothing left
    // to wind down, but the run was interrupted all the same.
    return interrupts_received() > 0 ? EXIT_INTERRUPTED : 0;
}
