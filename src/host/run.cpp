#include "host/run.h"

#include <cstdio>
#include <exception>
#include <memory>
#include <new>
#include <optional>
#include <system_error>

#include <unistd.h>

#include "host/console/signals.h"
#include "host/core/exit_status.h"
#include "host/core/host_error.h"
#include "host/options/distinct_outputs.h"
#include "host/options/options.h"
#include "host/options/video_bios_path.h"
#include "host/playback/show_passes.h"
#include "host/session.h"
#include "platform/rom_video_bios.h"

namespace {
// The ROM of the video BIOS chosen, or none for the native one.
std::optional<RomImage> video_bios_rom(const std::string& bios) {
    const VideoBiosRomFile* file = find_video_bios_rom(bios);
    if (file == nullptr) {
        return std::nullopt;
    }
    std::string error;
    std::optional<RomImage> rom = load_video_bios_rom(*file, video_bios_rom_path(*file), error);
    if (!rom) {
        throw HostError{EXIT_NO_SERVICE, error};
    }
    return rom;
}

// The run from the command line to the show's end; every failure is a HostError.
int run(int argc, char** argv) {
    Options options;
    if (!parse_options(argc, argv, options)) {
        // What was asked for (the help, the version) is all written by now.
        std::fflush(stdout);
        return interrupts_received() > 0 ? EXIT_INTERRUPTED : 0;
    }
    check_distinct_outputs(options);
    ShowPlan plan;
    plan.card = options.card;
    card_named(plan.card); // before anything is opened
    plan.dpmi.failing_functions = options.failing_dpmi_functions;
    plan.key_at_start = options.key_at_start;
    plan.key_at_retrace = options.key_at_retrace;
    plan.passes = options.passes;
    std::optional<RomImage> rom = video_bios_rom(options.bios);
    if (rom) {
        plan.install_video_bios = [&rom](Machine& machine) {
            install_rom_video_bios(machine, *rom);
        };
    }

    Session session(options);
    session.open();
    // A looping run plays the show again on a new machine each time it ends by itself; a key
    // (or an interrupt, or a closed window) ends it for good.
    const int status = play_show_passes(plan, session);
    const int result = session.finish(status);
    // The show's own words (if any) are on the terminal above; what they lead to is said here,
    // for people only: a program reading standard error sees exactly what the show wrote.
    if (status != 0 && ::isatty(STDERR_FILENO)) {
        warn(show_status_meaning(status));
    }
    return result;
}
} // namespace

int run_trails(int argc, char** argv) {
    // First of all: an interrupt in the run's first moments winds it down like any other.
    install_signal_handlers();
    try {
        return run(argc, argv);
    } catch (const HostError& failure) {
        // By now the session has gone: the view is closed and no output is left half-written.
        if (!failure.message.empty()) {
            warn(failure.message);
        }
        return failure.status;
    } catch (const std::bad_alloc&) {
        warn("out of memory");
    } catch (const std::system_error& failure) {
        // A thread or a lock that the system would not give.
        warn(std::string("the system refused: ") + failure.what());
    } catch (const std::exception& failure) {
        warn(std::string("internal error: ") + failure.what());
    } catch (...) {
        warn("internal error");
    }
    // Unwound all the same: the session has gone and nothing is left half-written.
    return EXIT_FATAL;
}
