/*
 * Runs the show pass after pass, each on a newly made machine, and tells the host about every
 * scan-out under a number that runs on across passes. pass_starts holds the first number of each
 * pass up to the current one; its size is the pass number. A finished pass adds an entry, while a
 * ReplayFrom takes entries off until the wanted pass is the last.
 */
#include "host/playback/show_passes.h"

#include <vector>

#include "host/core/exit_status.h"
#include "host/core/host_error.h"
#include "host/core/run_show.h"
#include "host/core/show_length.h"
#include "host/input/keys.h"
#include "platform/pc.h"

namespace {
// Calls detach() however the pass is left, exceptions included. It is built after the machine and
// inside its scope, so the machine still exists when the host lets go of it.
class Detaching {
  public:
    Detaching(PassHost& host, Machine& machine) : host_(host), machine_(machine) {}
    ~Detaching() { host_.detach(machine_); }
    Detaching(const Detaching&) = delete;
    Detaching& operator=(const Detaching&) = delete;

  private:
    PassHost& host_;
    Machine& machine_;
};
} // namespace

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

std::string seek_out_of_reach(std::optional<int64_t> seek, int64_t passes) {
    // Numbers count from 0, so a seek equal to the total is already one too far. With passes at 0
    // no seek is out of reach.
    if (!seek || passes == 0 || *seek < SHOW_SCAN_OUTS * passes) {
        return {};
    }
    const int64_t scan_outs = SHOW_SCAN_OUTS * passes;
    return "the show makes " + std::to_string(scan_outs) + " scan-outs (0 to " +
           std::to_string(scan_outs - 1) + ")";
}

int play_show_passes(const ShowPlan& plan, PassHost& host) {
    const CardProfile& card = card_named(plan.card);
    std::vector<int64_t> pass_starts{0}; // the number of each pass's first scan-out
    for (;;) {
        const auto pass = static_cast<int64_t>(pass_starts.size());
        const int64_t first_scan_out = pass_starts.back();
        std::unique_ptr<Machine> machine = make_pc(card, host.clock_for_pass(), plan.dpmi);
        int status = 0;
        bool last = false;
        try {
            const Detaching detaching(host, *machine);
            try {
                if (plan.install_video_bios) {
                    plan.install_video_bios(*machine);
                }
                host.attach(*machine);
                machine->card().add_scan_out_sink(
                    [&host, first_scan_out](const ScanOut& card_picture) {
                        // The sink's picture is const, so a copy is renumbered; the pixels are not
                        // touched.
                        ScanOut picture = card_picture;
                        picture.index += first_scan_out;
                        host.take(picture);
                    });
                if (pass == 1 && plan.key_at_start) {
                    machine->keyboard().strike(BIOS_KEY_SPACE);
                }
                if (pass == 1 && plan.key_at_retrace) {
                    machine->strike_key_at_retrace(*plan.key_at_retrace, BIOS_KEY_SPACE);
                }
                MachineScope scope(*machine);
                status = run_show();
                const bool ended_by_itself = status == 0 && machine->keyboard().struck() == 0;
                // A struck key or a nonzero status ends the run whatever passes are left. pass
                // starts at 1, so a plan of 0 passes never matches here and goes on.
                last = !ended_by_itself || pass == plan.passes;
                if (last) {
                    host.hold_at_end();
                }
            } catch (const MachineFault& fault) {
                throw HostError{EXIT_FATAL, std::string("emulated PC stopped: ") + fault.what()};
            }
        } catch (const ReplayFrom& replay) {
            // The pass with that scan-out plays again; the passes after it are to come.
            while (pass_starts.size() > 1 && pass_starts.back() > replay.scan_out) {
                // With starts 0, 1000 and 2000, a replay from 1500 drops 2000 and plays the second
                // pass again. The first entry always stays.
                pass_starts.pop_back();
            }
            continue;
        }
        if (last) {
            return status;
        }
        pass_starts.push_back(first_scan_out + machine->card().scan_outs());
    }
}
