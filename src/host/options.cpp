/*
 * Turns the command line into an Options value with CLI11. Validators check the form of each value
 * during the parse, the rule that ties the card to the BIOS is checked after it, and text held in
 * local strings is converted last. Those conversions have no error handling of their own, so they
 * depend on the validators having run.
 */
#include "host/options.h"

#include <CLI/CLI.hpp>
#include <cstdio>

#include "host/exit_status.h"
#include "platform/card_profile.h"
#include "platform/video_bios_rom.h"

namespace {
// "start", or a retrace number from 0.
std::string check_key_at(const std::string& value) {
    // An empty string tells CLI11 that the value is good; other text is the complaint it reports.
    if (value == "start") {
        return {};
    }
    // Twelve digits stay far below the 64-bit limit, so the later std::stoll cannot overflow.
    // Signs and spaces fail the digit test.
    if (value.empty() || value.size() > 12 ||
        value.find_first_not_of("0123456789") != std::string::npos) {
        return "must be 'start' or a retrace number (0, 1, 2, ...)";
    }
    return {};
}

// A DPMI function number: one to four hexadecimal digits, as in "0800".
std::string check_dpmi_function(const std::string& value) {
    // Four hexadecimal digits reach at most FFFF, so the later cast to 16 bits loses nothing. A 0x
    // prefix is refused, as x is not a digit.
    if (value.empty() || value.size() > 4 ||
        value.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) {
        return "must be a DPMI function number in hexadecimal (e.g. 0800)";
    }
    return {};
}

// Built from the card profiles at run time, so a new profile shows up in the help without a change
// here.
std::string card_help() {
    std::string help = "the emulated video card (default standard):";
    for (const CardProfile& card : card_profiles()) {
        help += "\n  " + card.name + ": " + card.description;
    }
    return help;
}
} // namespace

// Fields are filled before the card and BIOS check, so options may already be changed when a
// status comes back.
std::optional<int> parse_options(int argc, char** argv, Options& options) {
    CLI::App app{"trails: a self-running 320x200 graphics show on an emulated VBE 2.0 PC.\n"
                 "Any key ends the show; closing the window does too."};
    app.set_version_flag("--version", std::string("trails ") + TRAILS_VERSION);
    app.add_flag("--headless", options.headless,
                 "no window; the emulated PC runs on a virtual clock, as fast as it can");
    app.add_option("--frame-hashes", options.frame_hashes_path,
                   "write '<index> <hash>' (64-bit FNV-1a) of every scan-out to FILE")
        ->type_name("FILE");
    // CLI11 keeps a reference to this string and writes to it in app.parse, so it must outlive the
    // parse.
    std::string key_at;
    app.add_option("--key-at", key_at,
                   "strike a key from the start, or as retrace N (from 0) begins")
        ->type_name("start|N")
        ->check(CLI::Validator(check_key_at, "", "key time"));
    app.add_option("--card", options.card, card_help())
        ->type_name("NAME")
        ->check(CLI::IsMember(card_profile_names()));
    app.add_option("--bios", options.bios,
                   "the video BIOS: native (written for this PC), or a real ROM run in an x86 "
                   "emulator: vgabios (LGPL VGABIOS, package 'vgabios') or seabios (SeaBIOS "
                   "VGA BIOS, package 'seabios')")
        ->type_name("native|vgabios|seabios")
        ->check(CLI::IsMember(video_bios_names()));
    std::vector<std::string> failing_dpmi;
    app.add_option("--fail-dpmi", failing_dpmi,
                   "make the DPMI host refuse function FUNC (hexadecimal); may be repeated")
        ->type_name("FUNC")
        ->check(CLI::Validator(check_dpmi_function, "", "DPMI function"));
    // The help and version exceptions derive from ParseError, so they must be caught before it;
    // otherwise --help would be reported as a usage error.
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForAllHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        std::fprintf(stderr, "trails: %s (see --help)\n", e.what());
        return EXIT_USAGE;
    }
    // A ROM answers for itself: the profiles that describe other VBE answers need the native BIOS.
    if (options.bios != NATIVE_VIDEO_BIOS && options.card != standard_card().name) {
        std::fprintf(stderr, "trails: --card %s needs --bios native (see --help)\n",
                     options.card.c_str());
        return EXIT_USAGE;
    }
    // Base 16 is given outright, so "0800" becomes 0x0800 and not decimal 800.
    for (const std::string& function : failing_dpmi) {
        options.failing_dpmi_functions.push_back(
            static_cast<uint16_t>(std::stoul(function, nullptr, 16)));
    }
    // An empty string means the option was not given, as the validator refuses an empty value;
    // both key fields then keep their defaults.
    if (key_at == "start") {
        options.key_at_start = true;
    } else if (!key_at.empty()) {
        options.key_at_retrace = std::stoll(key_at);
    }
    return std::nullopt;
}
