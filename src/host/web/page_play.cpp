#include "host/web/page_play.h"

#include <memory>
#include <string>

#include "host/core/exit_status.h"
#include "host/core/host_error.h"
#include "host/core/show_length.h"
#include "host/hashing/frame_hash.h"
#include "host/playback/playback_clock.h"
#include "host/playback/show_passes.h"
#include "host/playback/watching.h"
#include "host/web/page_bridge.h"
#include "host/web/page_clock.h"
#include "host/web/page_view.h"

namespace {
std::unique_ptr<PageClock> make_page_clock(bool virtual_clock) {
    if (virtual_clock) {
        return std::make_unique<PageVirtualClock>();
    }
    return std::make_unique<PageRealClock>();
}

PlaybackSettings playback_settings(const PagePlaySettings& settings) {
    PlaybackSettings playback;
    playback.seek = settings.seek;
    playback.start_paused = settings.start_paused;
    if (settings.passes > 0) {
        playback.last_scan_out = SHOW_SCAN_OUTS * settings.passes - 1;
    }
    return playback;
}

// One play of the show in the page, over as many passes as it asks for: the page's clock under
// the watcher's controls, which outlive each pass's machine.
class PagePlayer final : public PassHost {
  public:
    explicit PagePlayer(const PagePlaySettings& settings)
        : view_(display_aspect(settings.square_pixels), settings.crt),
          downloads_(display_aspect(settings.square_pixels)),
          page_clock_(make_page_clock(settings.virtual_clock).release()),
          watching_(
              playback_settings(settings), std::unique_ptr<Clock>(page_clock_), [this] { idle(); },
              view_, &downloads_) {
        page_clock_->before_turn = [this] { view_.present(); };
        page_clock_->on_resume = [this] { watching_.take_events(keyboard_); };
    }

    // The picture shown last reaches the page, which has had no turn since.
    void finish() { view_.present(); }

    std::unique_ptr<Clock> clock_for_pass() override { return watching_.clock_for_pass(); }

    void attach(Machine& machine) override {
        // While the PC runs ahead of the page's clock, that clock sees none of its waits.
        machine.host_poll = [this] {
            if (watching_.fast()) {
                page_clock_->take_turn_if_due();
            }
        };
        keyboard_ = &machine.keyboard();
    }

    void take(const ScanOut& picture) override {
        const double started = page_monotonic_ms();
        const uint64_t hash = frame_hash(picture);
        page_scan_out(picture.index, hash, page_monotonic_ms() - started);
        watching_.take(picture);
    }

    void hold_at_end() override { watching_.hold_at_end(); }

    void detach(Machine& /*machine*/) override { keyboard_ = nullptr; }

  private:
    // The show stands paused: the picture with its overlays, and the keys, now and then.
    void idle() {
        view_.present();
        page_idle();
        watching_.take_events(keyboard_);
    }

    PageView view_;
    PageDownloads downloads_;
    PageClock* page_clock_; // owned by watching_'s clock
    Watching watching_;
    Keyboard* keyboard_ = nullptr;
};
} // namespace

int play_in_page(const PagePlaySettings& settings) {
    try {
        if (const std::string why = seek_out_of_reach(settings.seek, settings.passes);
            !why.empty()) {
            throw HostError{EXIT_USAGE, "seek: " + why};
        }
        ShowPlan plan;
        plan.card = settings.card;
        plan.key_at_start = settings.key_at_start;
        plan.key_at_retrace = settings.key_at_retrace;
        plan.passes = settings.passes;
        PagePlayer player(settings);
        const int status = play_show_passes(plan, player);
        player.finish();
        return status;
    } catch (const HostError& failure) {
        if (!failure.message.empty()) {
            warn(failure.message);
        }
        return failure.status;
    }
}
