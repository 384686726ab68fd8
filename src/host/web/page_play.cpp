#include "host/web/page_play.h"

#include <memory>
#include <string>

#include "host/exit_status.h"
#include "host/frame_hash.h"
#include "host/host_error.h"
#include "host/keys.h"
#include "host/run_show.h"
#include "host/web/page_bridge.h"
#include "host/web/page_clock.h"
#include "platform/card_profile.h"
#include "platform/pc.h"

namespace {
void take_keys(Keyboard& keyboard) {
    char code[32];
    KeyModifiers modifiers;
    while (page_take_key(code, sizeof code, modifiers)) {
        // Keys that give no BIOS word (Shift or Alt alone, keys a PC keyboard lacks) do not count.
        if (const auto bios_key = bios_key_for_code(code, modifiers)) {
            keyboard.strike(*bios_key);
        }
    }
}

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

int play(const PagePlaySettings& settings) {
    const CardProfile& card = card_named(settings.card);
    std::unique_ptr<PageClock> clock;
    if (settings.virtual_clock) {
        clock = std::make_unique<PageVirtualClock>();
    } else {
        clock = std::make_unique<PageRealClock>();
    }
    PageClock& page_clock = *clock;
    std::unique_ptr<Machine> machine = make_pc(card, std::move(clock));
    Keyboard& keyboard = machine->keyboard();
    page_clock.on_resume = [&keyboard] { take_keys(keyboard); };
    machine->card().add_scan_out_sink([](const ScanOut& picture) {
        const double started = page_monotonic_ms();
        const uint64_t hash = frame_hash(picture);
        page_scan_out(picture, hash, page_monotonic_ms() - started);
    });
    if (settings.key_at_start) {
        keyboard.strike(BIOS_KEY_SPACE);
    }
    if (settings.key_at_retrace) {
        machine->strike_key_at_retrace(*settings.key_at_retrace, BIOS_KEY_SPACE);
    }
    try {
        MachineScope scope(*machine);
        return run_show();
    } catch (const MachineFault& fault) {
        throw HostError{EXIT_FATAL, std::string("emulated PC stopped: ") + fault.what()};
    }
}
} // namespace

int play_in_page(const PagePlaySettings& settings) {
    try {
        return play(settings);
    } catch (const HostError& failure) {
        if (!failure.message.empty()) {
            warn(failure.message);
        }
        return failure.status;
    }
}
