#include "host/run.h"

#include <cstdio>
#include <memory>
#include <optional>

#include "driver/show.h"
#include "host/exit_status.h"
#include "host/frame_hash_log.h"
#include "host/options.h"
#include "host/sdl_window.h"
#include "platform/pc.h"
#include "platform/rom_video_bios.h"

namespace {
constexpr uint16_t SPACE_KEY = 0x3920;

int fail(int status, const std::string& message) {
    std::fprintf(stderr, "trails: %s\n", message.c_str());
    return status;
}

// Runs the show on the current machine; its exits through the C library end up here too.
int run_show() {
    try {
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

    std::unique_ptr<Machine> machine =
        make_pc(*card, options.headless ? ClockKind::virtual_time : ClockKind::real_time,
                DpmiHostSettings{options.failing_dpmi_functions});
    if (rom) {
        try {
            install_rom_video_bios(*machine, std::move(*rom));
        } catch (const MachineFault& fault) {
            return fail(EXIT_FATAL, std::string("emulated PC stopped: ") + fault.what());
        }
    }

    FrameHashLog hashes;
    if (!options.frame_hashes_path.empty()) {
        if (!hashes.open(options.frame_hashes_path)) {
            return fail(EXIT_CANNOT_CREATE, hashes.error());
        }
        machine->card().add_scan_out_sink([&hashes](const ScanOut& p) { hashes.record(p); });
    }

    std::unique_ptr<SdlWindow> window;
    if (!options.headless) {
        std::string error;
        window = SdlWindow::open(960, 720, error);
        if (!window) {
            return fail(EXIT_NO_SERVICE, error);
        }
        machine->card().add_scan_out_sink([&window](const ScanOut& p) { window->show(p); });
        machine->host_poll = [&window, &machine] { window->poll(machine->keyboard()); };
    }

    if (options.key_at_start) {
        machine->keyboard().strike(SPACE_KEY);
    }
    if (options.key_at_retrace) {
        machine->strike_key_at_retrace(*options.key_at_retrace, SPACE_KEY);
    }

    int status = 0;
    try {
        MachineScope scope(*machine);
        status = run_show() & 0xFF;
    } catch (const MachineFault& fault) {
        return fail(EXIT_FATAL, std::string("emulated PC stopped: ") + fault.what());
    }

    if (!options.frame_hashes_path.empty() && !hashes.finish()) {
        return fail(EXIT_WRITE_FAILED, hashes.error());
    }
    return status;
}
