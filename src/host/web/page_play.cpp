#include "host/web/page_play.h"

#include <iterator>
#include <memory>
#include <string>

#include "host/core/exit_status.h"
#include "host/core/host_error.h"
#include "host/core/run_show.h"
#include "host/core/show_length.h"
#include "host/hashing/frame_hash.h"
#include "host/input/hotkeys.h"
#include "host/input/keys.h"
#include "host/playback/playback_clock.h"
#include "host/web/page_bridge.h"
#include "host/web/page_clock.h"
#include "host/web/page_watching.h"
#include "platform/card_profile.h"
#include "platform/pc.h"

namespace {
constexpr Hotkey PAGE_HOTKEYS[] = {Hotkey::pause, Hotkey::step, Hotkey::screenshot,
                                   Hotkey::fullscreen, Hotkey::help};

// The card the address names, with the complaint the native program makes about --card.
const CardProfile& card_named(const std::string& name) {
    if (const CardProfile* card = find_card_profile(name)) {
        return *card;
    }
    std::string list;
    for (const std::string& known : card_profile_names()) {
        list += (list.empty() ? "" : ", ") + known;
    }
    throw HostError{EXIT_USAGE, "card: must be one of " + list};
}

// The complaint the native program makes about a --seek past the end of its passes.
void check_seek(const PagePlaySettings& settings) {
    if (settings.seek && settings.passes != 0 &&
        *settings.seek >= SHOW_SCAN_OUTS * settings.passes) {
        const int64_t scan_outs = SHOW_SCAN_OUTS * settings.passes;
        throw HostError{EXIT_USAGE, "seek: the show makes " + std::to_string(scan_outs) +
                                        " scan-outs (0 to " + std::to_string(scan_outs - 1) + ")"};
    }
}

std::unique_ptr<PageClock> make_page_clock(bool virtual_clock) {
    if (virtual_clock) {
        return std::make_unique<PageVirtualClock>();
    }
    return std::make_unique<PageRealClock>();
}

PageWatchingSettings watching_settings(const PagePlaySettings& settings) {
    PageWatchingSettings watching;
    watching.playback.seek = settings.seek;
    watching.playback.start_paused = settings.start_paused;
    watching.playback.offered.assign(std::begin(PAGE_HOTKEYS), std::end(PAGE_HOTKEYS));
    watching.aspect = display_aspect(settings.square_pixels);
    watching.crt = settings.crt;
    return watching;
}

// One play of the show in the page, over as many passes as it asks for: the page's clock under
// the watcher's controls, which outlive each pass's machine.
class PagePlayer {
  public:
    explicit PagePlayer(const PagePlaySettings& settings)
        : settings_(settings), card_(card_named(settings.card)),
          page_clock_(make_page_clock(settings.virtual_clock).release()),
          clock_(std::unique_ptr<Clock>(page_clock_), [this] { idle(); }),
          watching_(clock_, watching_settings(settings)) {
        page_clock_->before_turn = [this] { watching_.present(); };
        page_clock_->on_resume = [this] { take_keys(); };
    }

    int play() {
        int status = 0;
        int64_t first_scan_out = 0;
        for (int64_t pass = 1;; ++pass) {
            clock_.restart();
            std::unique_ptr<Machine> machine =
                make_pc(card_, std::make_unique<BorrowedClock>(clock_));
            status = play_pass(*machine, pass, first_scan_out);
            const bool ended_by_itself = status == 0 && machine->keyboard().struck() == 0;
            if (!ended_by_itself || pass == settings_.passes) {
                break;
            }
            first_scan_out += machine->card().scan_outs();
        }
        watching_.present();
        return status;
    }

  private:
    int play_pass(Machine& machine, int64_t pass, int64_t first_scan_out) {
        machine.card().add_scan_out_sink([this, first_scan_out](const ScanOut& card_picture) {
            ScanOut picture = card_picture;
            picture.index += first_scan_out;
            const double started = page_monotonic_ms();
            const uint64_t hash = frame_hash(picture);
            page_scan_out(picture.index, hash, page_monotonic_ms() - started);
            watching_.take(picture);
        });
        // While the PC runs ahead of the page's clock, that clock sees none of its waits.
        machine.host_poll = [this] {
            if (clock_.fast()) {
                page_clock_->take_turn_if_due();
            }
        };
        if (pass == 1 && settings_.key_at_start) {
            machine.keyboard().strike(BIOS_KEY_SPACE);
        }
        if (pass == 1 && settings_.key_at_retrace) {
            machine.strike_key_at_retrace(*settings_.key_at_retrace, BIOS_KEY_SPACE);
        }
        keyboard_ = &machine.keyboard();
        try {
            MachineScope scope(machine);
            const int status = run_show();
            keyboard_ = nullptr;
            return status;
        } catch (const MachineFault& fault) {
            keyboard_ = nullptr;
            throw HostError{EXIT_FATAL, std::string("emulated PC stopped: ") + fault.what()};
        }
    }

    // The watcher's keys act on playback; any other key goes to the show, as on DOS.
    void take_keys() {
        char code[32];
        KeyModifiers modifiers;
        while (page_take_key(code, sizeof code, modifiers)) {
            if (const auto hotkey = hotkey_for_code(code, modifiers)) {
                watching_.act(*hotkey);
                continue;
            }
            // Keys that give no BIOS word (Shift or Alt alone, keys a PC keyboard lacks) do not
            // count.
            const auto bios_key = bios_key_for_code(code, modifiers);
            if (bios_key && keyboard_ != nullptr) {
                keyboard_->strike(*bios_key);
                watching_.key_for_show();
            }
        }
    }

    // The show stands paused: the picture with its overlays, and the keys, now and then.
    void idle() {
        watching_.present();
        page_idle();
        take_keys();
    }

    const PagePlaySettings& settings_;
    const CardProfile& card_;
    PageClock* page_clock_; // owned by clock_
    PlaybackClock clock_;
    PageWatching watching_;
    Keyboard* keyboard_ = nullptr;
};
} // namespace

int play_in_page(const PagePlaySettings& settings) {
    try {
        check_seek(settings);
        PagePlayer player(settings);
        return player.play();
    } catch (const HostError& failure) {
        if (!failure.message.empty()) {
            warn(failure.message);
        }
        return failure.status;
    }
}
