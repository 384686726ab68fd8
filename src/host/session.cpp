#include "host/session.h"

#include <chrono>
#include <ctime>
#include <thread>
#include <unistd.h>

#include "host/console/signals.h"
#include "host/core/exit_status.h"
#include "host/core/show_length.h"
#include "host/hashing/frame_hash_log.h"
#include "host/hotkey_files.h"
#include "host/input/keys.h"
#include "host/make_view.h"
#include "host/outputs/timing_log.h"
#include "host/playback/real_clock.h"
#include "host/playback/refresh_clock.h"
#include "host/playback/watching.h"
#include "host/png/contact_sheet.h"
#include "host/png/picture_outputs.h"
#include "host/record/make_recording.h"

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
        if (options_.headless || !options_.view.terminal) {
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
    // The frame-hash log is opened here but goes last of the outputs: it takes each scan-out,
    // completes and is named after the files the user looks at.
    std::unique_ptr<ScanOutOutput> hashes;
    if (!options_.frame_hashes_path.empty()) {
        hashes = std::make_unique<FrameHashLog>(options_.frame_hashes_path);
    }
    if (!wanted.record_path.empty()) {
        outputs_.push_back(make_recording({wanted.record_path,
                                           {wanted.record_range, 1},
                                           wanted.record_size,
                                           options_.view.square_pixels,
                                           options_.view.crt,
                                           wanted.record_format}));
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
    if (hashes) {
        outputs_.push_back(std::move(hashes));
    }
}

void Session::open_view() {
    if (options_.headless && ::isatty(STDERR_FILENO)) {
        progress_ =
            std::make_unique<ProgressBar>(SHOW_SCAN_OUTS * std::max<int64_t>(1, options_.passes));
    }
    view_ = make_view(options_);
}

std::unique_ptr<Clock> Session::clock_for_pass() {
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
        if (view_->presents_at_refresh()) {
            paced = std::make_unique<RefreshClock>([this] { view_->present_at_refresh(); });
        } else {
            auto clock = std::make_unique<RealClock>();
            real_clock_ = clock.get();
            paced = std::move(clock);
        }
        HotkeyFileSettings files;
        files.aspect = aspect_;
        files.picture_size = options_.outputs.picture_size;
        files.square_pixels = options_.view.square_pixels;
        files.crt = options_.view.crt;
        files.directory = options_.view.capture_dir;
        hotkey_files_ = std::make_unique<HotkeyFiles>(files);
        PlaybackSettings playback;
        playback.seek = options_.view.seek;
        playback.start_paused = options_.view.start_paused;
        playback.speed = options_.view.speed;
        if (options_.passes > 0) {
            playback.last_scan_out = SHOW_SCAN_OUTS * options_.passes - 1;
        }
        watching_ = std::make_unique<Watching>(
            playback, std::move(paced), [this] { idle(); }, *view_, hotkey_files_.get());
    }
    return watching_->clock_for_pass();
}

void Session::attach(Machine& machine) {
    machine_ = &machine;
    machine.card().on_mode_set = [this](const ModeDescription* mode) {
        // Text mode: the screen is the program's again, for what it may still write.
        if (view_) {
            view_->mode_changed(mode != nullptr);
        }
        if (mode == nullptr && progress_) {
            progress_->clear();
        }
    };
    machine.host_poll = [this, &machine] { poll(machine); };
}

void Session::hold_at_end() {
    if (watching_) {
        watching_->hold_at_end();
    }
}

void Session::detach(Machine& /*machine*/) {
    machine_ = nullptr;
}

void Session::take(const ScanOut& picture) {
    const HostWork work(real_clock_);
    // After a seek back the scan-outs come again: the files take each once, in order.
    if (picture.index == scan_outs_) {
        scan_outs_ = picture.index + 1;
        for (const auto& output : outputs_) {
            output->take(picture);
        }
    }
    if (watching_) {
        watching_->take(picture);
    }
    if (progress_ && interrupts_received() == 0) {
        progress_->update(scan_outs_);
    }
}

// The show stands paused: the watcher's keys are looked at now and then meanwhile.
void Session::idle() {
    if (machine_ != nullptr) {
        poll(*machine_);
    }
    if (view_->presents_at_refresh()) {
        view_->present_at_refresh();
    } else {
        std::this_thread::sleep_for(PAUSED_POLL_INTERVAL);
    }
}

void Session::poll(Machine& machine) {
    if (interrupts_received() >= 1 && !interrupt_struck_) {
        // Wound down as a key would: the show goes to its end and every file is completed.
        interrupt_struck_ = true;
        machine.keyboard().strike(BIOS_KEY_ESCAPE);
        if (watching_) {
            watching_->key_for_show(); // a paused show must run to see it
        }
    }
    stop_if_asked();
    // The show polls several times a frame; asking the display or the terminal for events a
    // few hundred times a second is plenty for keys and costs much less.
    const int64_t now_ns = monotonic_ns();
    if (watching_ && now_ns - last_event_poll_ns_ >= EVENT_POLL_INTERVAL_NS) {
        const HostWork work(real_clock_);
        last_event_poll_ns_ = now_ns;
        watching_->take_events(&machine.keyboard());
    }
}

void Session::close_view() {
    progress_.reset();
    view_.reset();
}

// On a terminal, where the wind-down (an encoder finishing its work) may take a while.
void Session::tell_how_to_stop_at_once() {
    if (told_how_to_stop_) {
        return;
    }
    told_how_to_stop_ = true;
    if (progress_) {
        progress_->clear();
    }
    // Kept on the screen: what the run says next (what became of the files) follows it.
    notice_.show("trails: stopping; press Ctrl+C again to stop at once");
    notice_.keep();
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
    all.commit();
    folders_.keep();
    const bool wrote_files = !outputs_.empty();
    outputs_.clear();
    // An interrupt after the show's end (during a GIF's second pass, say) found nothing left
    // to wind down, but the run was interrupted all the same.
    const bool stopped = interrupts_received() > 0;
    if (stopped && wrote_files && ::isatty(STDERR_FILENO)) {
        warn("stopped after " + std::to_string(scan_outs_) +
             " scan-outs; the files were completed and kept");
    }
    return stopped ? EXIT_INTERRUPTED : 0;
}
