#include "host/run.h"

#include <cstdio>
#include <memory>
#include <optional>

#include "driver/show.h"
#include "driver/start_up_state.h"
#include "host/exit_status.h"
#include "host/keys.h"
#include "host/options.h"
#include "host/session.h"
#include "platform/pc.h"
#include "platform/rom_video_bios.h"

namespace {
int fail(int status, const std::string& message) {
    std::fprintf(stderr, "trails: %s\n", message.c_str());
    return status;
}

// Runs the show on the current machine as a freshly loaded program; its exits through the C
// library end up here too.
int run_show() {
    try {
        restore_start_up_state();
        return show::main();
    } catch (const ProgramExit& exit) {
        return exit.status;
    }
}
} // namespace

int run_trails(int argc, char** argv) {
    Options options;
    if (const auto status = parse_options(argc, argv, options)) {
        return *status;
    }
    const CardProfile* card = find_card_profile(options.card);
    if (card == nullptr) {
        return fail(EXIT_USAGE, "unknown card '" + options.card + "'");
    }

    std::optional<RomImage> rom;
    if (const VideoBiosRomFile* file = find_video_bios_rom(options.bios)) {
        std::string error;
        rom = load_video_bios_rom(*file, error);
        if (!rom) {
            return fail(EXIT_NO_SERVICE, error);
        }
    }

    Session session(options);
    if (const auto status = session.open()) {
        return *status;
    }
    std::unique_ptr<Machine> machine =
        make_pc(*card, session.make_clock(), DpmiHostSettings{options.failing_dpmi_functions});
    int status = 0;
    try {
        // A ROM runs its POST here, so a ROM that faults ends the run like any other fault.
        if (rom) {
            install_rom_video_bios(*machine, std::move(*rom));
        }
        session.attach(*machine);
        if (options.key_at_start) {
            machine->keyboard().strike(BIOS_KEY_SPACE);
        }
        if (options.key_at_retrace) {
            machine->strike_key_at_retrace(*options.key_at_retrace, BIOS_KEY_SPACE);
        }
        MachineScope scope(*machine);
        status = run_show() & 0xFF;
    } catch (const MachineFault& fault) {
        return session.fail(EXIT_FATAL, std::string("emulated PC stopped: ") + fault.what());
    } catch (const HostError& abort) {
        return session.abort(abort);
    }
    return session.finish(status);
}
