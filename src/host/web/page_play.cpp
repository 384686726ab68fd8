#include "host/web/page_play.h"

#include <array>
#include <memory>
#include <string>

#include "host/core/exit_status.h"
#include "host/core/host_error.h"
#include "host/core/show_length.h"
#include "host/hashing/kept_picture.h"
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
    playback.speed = settings.speed;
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
        : hashes_(settings.hashes), view_(display_aspect(settings.square_pixels), settings.crt),
          downloads_(display_aspect(settings.square_pixels)),
          page_clock_(make_page_clock(settings.virtual_clock).release()),
          watching_(
              playback_settings(settings), std::unique_ptr<Clock>(page_clock_), [this] { idle(); },
              view_, &downloads_) {
        page_clock_->before_turn = [this] {
            report_hashes();
            view_.present();
        };
        page_clock_->on_resume = [this] { watching_.take_events(keyboard_); };
    }

    ~PagePlayer() override { report_hashes(); }

    // The picture shown last reaches the page, which has had no turn since.
    void finish() {
        report_hashes();
        view_.present();
    }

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

    // A scan-out made again after a seek back is the same picture: its hash is kept once. A
    // hash is a chain of multiplications: four pictures are hashed side by side, and the page
    // hears of them before its next turn, so it never sees one late.
    void take(const ScanOut& picture) override {
        if (hashes_ && picture.index == next_hashed_) {
            ++next_hashed_;
            const double started = page_monotonic_ms();
            keep_picture(picture, kept_[kept_count_++]);
            hashing_ms_ += page_monotonic_ms() - started;
            if (kept_count_ == kept_.size()) {
                report_hashes();
            }
        } else {
            page_scan_out_unhashed(picture.index);
        }
        watching_.take(picture);
    }

    void hold_at_end() override { watching_.hold_at_end(); }

    void detach(Machine& /*machine*/) override { keyboard_ = nullptr; }

  private:
    void report_hashes() {
        if (kept_count_ == 0) {
            return;
        }
        const double started = page_monotonic_ms();
        std::array<const KeptPicture*, 4> pictures;
        std::array<uint64_t, 4> hashes;
        for (size_t i = 0; i < kept_count_; ++i) {
            pictures[i] = &kept_[i];
        }
        kept_picture_hashes(pictures.data(), static_cast<int>(kept_count_), hashes.data());
        const double each =
            (hashing_ms_ + page_monotonic_ms() - started) / static_cast<double>(kept_count_);
        for (size_t i = 0; i < kept_count_; ++i) {
            page_scan_out(kept_[i].index, hashes[i], each);
        }
        kept_count_ = 0;
        hashing_ms_ = 0;
    }

    // The show stands paused: the picture with its overlays, and the keys, now and then.
    void idle() {
        report_hashes();
        view_.present();
        page_idle();
        watching_.take_events(keyboard_);
    }

    bool hashes_;
    int64_t next_hashed_ = 0;
    PageView view_;
    PageDownloads downloads_;
    PageClock* page_clock_; // owned by watching_'s clock
    Watching watching_;
    Keyboard* keyboard_ = nullptr;
    std::array<KeptPicture, 4> kept_;
    size_t kept_count_ = 0;
    double hashing_ms_ = 0;
};
} // namespace

int play_in_page(const PagePlaySettings& settings) {
    try {
        if (const std::string why = seek_out_of_reach(settings.seek, settings.passes);
            !why.empty()) {
            throw HostError{EXIT_USAGE, settings.seek_name + ": " + why};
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
