#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/card_profile.h"
#include "platform/clock.h"
#include "platform/dpmi_host.h"
#include "platform/machine.h"
#include "platform/video_card.h"

// A play of the show as a front end asks for it: the card, the keys it is given and how often it
// plays.
struct ShowPlan {
    std::string card = "standard"; // by name
    DpmiHostSettings dpmi;
    // Puts a video BIOS other than the native one into each machine (a ROM runs its POST here).
    std::function<void(Machine&)> install_video_bios;
    bool key_at_start = false;             // Space before the show starts
    std::optional<int64_t> key_at_retrace; // Space at the start of this retrace
    int64_t passes = 1;                    // 0: for ever
};

// What a front end does around each pass: the clock and the machine's connections are its own;
// it sees every scan-out numbered on across the passes.
class PassHost {
  public:
    virtual ~PassHost() = default;
    // The clock of the next pass's machine.
    virtual std::unique_ptr<Clock> clock_for_pass() = 0;
    // The pass's machine, before the show starts on it; a machine fault here ends the run as
    // one in the show does.
    virtual void attach(Machine& machine) = 0;
    virtual void take(const ScanOut& picture) = 0;
    // The run's last pass has ended, its machine still there: a host may hold the last
    // picture here (and throw ReplayFrom).
    virtual void hold_at_end() {}
    // The pass is over (or failed): `machine` goes.
    virtual void detach(Machine& /*machine*/) {}
};

// Thrown from the host's side of a pass (a take, a poll, a wait, hold_at_end) to go back to an
// earlier scan-out: the machine goes and the pass that has `scan_out` plays again on a fresh
// one, its scan-outs numbered as before. Every play gives the same pictures, so the host sees
// the run's scan-outs again up to `scan_out`, whatever it makes of them.
struct ReplayFrom {
    int64_t scan_out;
};

// The card named, or HostError 64 naming the cards there are.
const CardProfile& card_named(const std::string& name);
// Why `seek` is no scan-out of `passes` plays ("the show makes N scan-outs (0 to N-1)"), or
// empty when it is one.
std::string seek_out_of_reach(std::optional<int64_t> seek, int64_t passes);

// Plays the show on a fresh emulated PC, again on a fresh one each time it ends by itself (no
// key struck, status 0) while passes are left, and a pass again for a ReplayFrom. Returns the last
// pass's exit status; a machine fault is HostError 255, an unknown card HostError 64.
int play_show_passes(const ShowPlan& plan, PassHost& host);
