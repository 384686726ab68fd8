/*
 * Keeps the last scan-out the show made and lets the watcher's keys act on it: redraw it with
 * overlays, save it, or record from it onwards. Each scan-out comes in through take(), which
 * copies it, feeds a running recording and then passes it on for display if the controls want it
 * shown. Keys come in through act() and work on that copy, so they have an effect even while the
 * show stands paused. finish() has to run before destruction for a recording still going to be
 * completed and committed.
 */
#include "host/watching.h"

#include <algorithm>
#include <cstdio>

#include "host/core/host_error.h"
#include "host/png/picture_outputs.h"
#include "host/record/make_recording.h"

namespace {
// Pads the number to five digits and never cuts it: 123 gives trails-00123.png, 1234567 gives
// trails-1234567.png. The same scan-out gives the same name each time.
std::string name_for(int64_t scan_out, const char* extension) {
    char name[48];
    std::snprintf(name, sizeof name, "trails-%05lld.%s", static_cast<long long>(scan_out),
                  extension);
    return name;
}
// Writing a file or waiting for ffmpeg to start or finish takes a moment: the show's time
// stands still meanwhile, so that no retrace passes while the show cannot see it.
class TimeStandsStill {
  public:
    explicit TimeStandsStill(PlaybackClock& clock) : clock_(clock), was_paused_(clock.paused()) {
        clock_.pause();
    }
    ~TimeStandsStill() {
        // A show the watcher had already paused stays paused. This also runs when an exception
        // leaves the scope, so a failed save does not leave the clock standing.
        if (!was_paused_) {
            clock_.resume();
        }
    }
    TimeStandsStill(const TimeStandsStill&) = delete;
    TimeStandsStill& operator=(const TimeStandsStill&) = delete;

  private:
    PlaybackClock& clock_;
    bool was_paused_;
};
} // namespace

// The members are initialised in the order the header declares them: controls_ takes clock_ and
// settings_.playback, so both must stay declared before it. It reads settings_, since the
// parameter has been moved from by then.
Watching::Watching(WatchingSettings settings, std::unique_ptr<Clock> paced,
                   std::function<void()> idle, std::function<void(const ScanOut&)> show)
    : settings_(std::move(settings)), clock_(std::move(paced), std::move(idle)),
      controls_(clock_, settings_.playback), show_(std::move(show)) {}

Watching::~Watching() = default;

std::unique_ptr<Clock> Watching::clock_for_pass() {
    clock_.restart();
    return std::make_unique<BorrowedClock>(clock_);
}

void Watching::take(const ScanOut& picture) {
    // The copy comes first, and for scan-outs that are not shown too, because screenshots, new
    // recordings and redraws all read latest_.
    copy_picture(picture, latest_);
    latest_index_ = picture.index;
    // Recording comes before the controls' check, so a scan-out that is not shown is still
    // recorded, and without overlays.
    if (recording_) {
        record(picture);
    }
    if (!controls_.reached(picture.index)) {
        return;
    }
    if (controls_.overlaid()) {
        show_latest();
    } else {
        show_(picture);
    }
}

void Watching::show_latest() {
    if (latest_index_ < 0) {
        return;
    }
    const Picture* shown = &latest_;
    if (controls_.overlaid()) {
        // The overlays are drawn into a second copy, so that latest_ stays as the show made it for
        // screenshots and recordings.
        overlaid_ = latest_;
        controls_.overlay(overlaid_, latest_index_);
        shown = &overlaid_;
    }
    show_({latest_index_, shown->width, shown->height, shown->pixels.data()});
}

void Watching::act(Hotkey hotkey) {
    switch (hotkey) {
    case Hotkey::screenshot:
        save_screenshot();
        break;
    case Hotkey::record:
        toggle_recording();
        break;
    default:
        // True asks for a redraw: while paused no new scan-out would come to show the change.
        if (controls_.act(hotkey)) {
            show_latest();
        }
        break;
    }
}

void Watching::key_for_show() {
    if (controls_.key_for_show()) {
        show_latest();
    }
}

// A file that cannot be made is said, and the show goes on: the watcher asked for it, not the
// command line. A failure that is not said (a signal's) stops the run as anywhere else.
void Watching::say_failure(const HostError& failure, const char* outcome) {
    if (failure.message.empty()) {
        throw failure;
    }
    warn(failure.message + " (" + outcome + "; the show goes on)");
}

void Watching::record(const ScanOut& picture) {
    try {
        recording_->take(picture);
    } catch (const HostError& failure) {
        // Dropped before the failure is said, since say_failure may throw; the next scan-out then
        // finds no recording to feed.
        recording_.reset();
        say_failure(failure, "recording stopped, nothing kept");
    }
}

void Watching::save_screenshot() {
    if (latest_index_ < 0) {
        return;
    }
    const std::string path = name_for(latest_index_, "png");
    const TimeStandsStill still(clock_);
    try {
        ::save_screenshot(path,
                          {latest_index_, latest_.width, latest_.height, latest_.pixels.data()},
                          settings_.picture_size, settings_.aspect);
        warn("saved " + path);
    } catch (const HostError& failure) {
        say_failure(failure, "not saved");
    }
}

void Watching::toggle_recording() {
    const TimeStandsStill still(clock_);
    try {
        if (recording_) {
            // Taken out of the member first, so that recording_ is empty even if finish() or
            // commit() throws, and the next press starts a new one.
            std::unique_ptr<ScanOutOutput> recording = std::move(recording_);
            recording->finish();
            recording->commit();
            warn("recorded " + recording_path_);
        } else if (latest_index_ >= 0) {
            recording_path_ = name_for(latest_index_, "mp4");
            RecordingRequest request;
            request.path = recording_path_;
            request.selection = {{latest_index_, INT64_MAX}, 1};
            request.square_pixels = settings_.square_pixels;
            request.crt = settings_.crt;
            recording_ = make_recording(request);
            // take() has already handled this picture, so it is handed over here; started at
            // scan-out 700, the recording opens with 700 and gets 701 through take().
            recording_->take({latest_index_, latest_.width, latest_.height, latest_.pixels.data()});
            warn("recording " + recording_path_ + " (Ctrl+Shift+F5 stops)");
        }
    } catch (const HostError& failure) {
        recording_.reset();
        say_failure(failure, "not recorded");
    }
}

void Watching::finish() {
    if (recording_) {
        std::unique_ptr<ScanOutOutput> recording = std::move(recording_);
        try {
            recording->finish();
            recording->commit();
            warn("recorded " + recording_path_);
        } catch (const HostError& failure) {
            // A failure without a message goes on to the caller, as in say_failure; others are
            // only warned of.
            if (failure.message.empty()) {
                throw;
            }
            warn(failure.message + " (not recorded)");
        }
    }
}
