#include "host/options/options.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdio>
#include <optional>
#include <unistd.h>

#include "host/core/exit_status.h"
#include "host/core/features.h"
#include "host/core/host_error.h"
#include "host/input/hotkeys.h"
#include "host/options/nearest_name.h"
#include "host/options/output_options.h"
#include "host/options/parts_left_out.h"
#include "host/outputs/standard_output.h"
#include "platform/card_profile.h"
#include "platform/video_bios_rom.h"

namespace {
// Help lines carry only the value's form: what an option needs or excludes is said when it
// matters, in the error.
class HelpFormatter : public CLI::Formatter {
  public:
    std::string make_option_opts(const CLI::Option* option) const override {
        if (option->get_type_size() == 0) {
            return {};
        }
        // An optional value is joined to its option, as it must be given: --loop[=COUNT].
        const std::string form = option->get_type_name();
        return form.rfind("[=", 0) == 0 ? form : " " + form;
    }
};

// "start", or a retrace number from 0.
std::string check_key_at(const std::string& value) {
    if (value == "start") {
        return {};
    }
    if (value.empty() || value.size() > 12 ||
        value.find_first_not_of("0123456789") != std::string::npos) {
        return "must be 'start' or a retrace number (0, 1, 2, ...)";
    }
    return {};
}

// How many times the show runs: 1 or more.
std::string check_pass_count(const std::string& value) {
    if (value.empty() || value.size() > 12 ||
        value.find_first_not_of("0123456789") != std::string::npos || std::stoll(value) < 1) {
        return "must be a number of passes (1, 2, ...)";
    }
    return {};
}

// The DPMI functions (AX) there are: AH from 00h to 0Eh.
constexpr unsigned long LAST_DPMI_FUNCTION = 0x0EFF;

// A DPMI function number in hexadecimal, with or without 0x: "0800", "0x0501", "9".
std::optional<uint16_t> parse_dpmi_function(const std::string& value) {
    const std::string digits =
        value.rfind("0x", 0) == 0 || value.rfind("0X", 0) == 0 ? value.substr(2) : value;
    if (digits.empty() || digits.size() > 4 ||
        digits.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) {
        return std::nullopt;
    }
    const unsigned long function = std::stoul(digits, nullptr, 16);
    if (function > LAST_DPMI_FUNCTION) {
        return std::nullopt;
    }
    return static_cast<uint16_t>(function);
}

std::string check_dpmi_function(const std::string& value) {
    return parse_dpmi_function(value)
               ? std::string()
               : "must be a DPMI function in hexadecimal, 0000 to 0EFF (e.g. 0800 or 0x0800)";
}

// What CLI11 found wrong with the command line, in our words.
std::string complaint_about(const CLI::ParseError& error, const CLI::App& app) {
    const std::string what = error.what();
    const auto around = [&what](const std::string& word) {
        const size_t at = what.find(word);
        return std::pair{what.substr(0, at),
                         at == std::string::npos ? std::string() : what.substr(at + word.size())};
    };
    if (dynamic_cast<const CLI::ExcludesError*>(&error) != nullptr) {
        const auto [one, other] = around(" excludes ");
        return one + " and " + other + " cannot be used together";
    }
    if (dynamic_cast<const CLI::RequiresError*>(&error) != nullptr) {
        const auto [one, other] = around(" requires ");
        return one + " needs " + other;
    }
    if (dynamic_cast<const CLI::ArgumentMismatch*>(&error) != nullptr ||
        dynamic_cast<const CLI::ConversionError*>(&error) != nullptr) {
        const std::string name = what.substr(0, what.find(':'));
        const CLI::Option* option = app.get_option_no_throw(name);
        if (option != nullptr && option->get_type_size() != 0) {
            return name + " needs a value: " + option->get_type_name();
        }
        if (option != nullptr) {
            return name + " takes no value";
        }
    }
    return what;
}

// Every option with a value is given once at most, but for those that say they repeat.
void refuse_repeated_options(const CLI::App& app) {
    for (const CLI::Option* option : app.get_options()) {
        if (option->get_type_size() != 0 && option->count() > 1 &&
            option->get_multi_option_policy() != CLI::MultiOptionPolicy::TakeAll) {
            throw HostError{EXIT_USAGE,
                            option->get_name() + " may be given only once (see --help)"};
        }
    }
}

std::string exit_statuses_footer() {
    std::string footer = "Exit statuses:\n";
    for (const ExitStatusMeaning& entry : exit_status_meanings()) {
        char line[128];
        std::snprintf(line, sizeof line, "  %3d  %s\n", entry.status, entry.meaning);
        footer += line;
    }
    return footer;
}

// One of `names`; the help line names the choices itself, so the validator adds nothing there.
CLI::Validator one_of(std::vector<std::string> names) {
    return CLI::Validator(
        [names](const std::string& value) -> std::string {
            for (const std::string& name : names) {
                if (value == name) {
                    return {};
                }
            }
            std::string list;
            for (const std::string& name : names) {
                list += (list.empty() ? "" : ", ") + name;
            }
            const std::string nearest = nearest_name(value, names);
            return "must be one of " + list +
                   (nearest.empty() ? std::string() : " (did you mean " + nearest + "?)");
        },
        "", "choice");
}

// The hotkeys, a line each, as the window's key list (F1) has them.
std::string keys_help() {
    std::string text = "Keys in the window (the show never sees them; the terminal has Ctrl+P and "
                       "the characters):\n";
    for (const HotkeyHelp& help : hotkey_help()) {
        char line[128];
        std::snprintf(line, sizeof line, "  %-27s%s\n", std::string(help.keys).c_str(),
                      std::string(help.meaning).c_str());
        text += line;
    }
    return text + "  any other key              ends the show (it runs to its end, as on DOS)\n";
}

void print_cards() {
    for (const CardProfile& card : card_profiles()) {
        std::printf("%-16s %s\n", card.name.c_str(), card.description.c_str());
    }
}

// The variables that name the ROM files, with the packages' paths they stand in for.
std::string environment_help() {
    if (!BUILT_WITH_ROM_BIOS) {
        return {};
    }
    std::string text = "Environment:\n";
    for (const std::string& name : video_bios_names()) {
        if (const VideoBiosRomFile* file = find_video_bios_rom(name)) {
            text += "  " + std::string(file->environment) + "  the ROM file of --bios " + name +
                    " (default " + std::string(file->path) + ")\n";
        }
    }
    return text;
}

[[noreturn]] void usage_error(const std::string& complaint) {
    throw HostError{EXIT_USAGE, complaint + " (see --help)"};
}

// What to say of a word on the command line that is no option: the option it may be a slip for.
std::string unknown_word(const CLI::App& app, const std::string& word) {
    if (word.size() < 2 || word[0] != '-') {
        return "unexpected argument '" + word + "'";
    }
    std::vector<std::string> names;
    for (const CLI::Option* option : app.get_options()) {
        for (const std::string& name : option->get_lnames()) {
            names.push_back(name);
        }
    }
    std::string bare = word.substr(std::min(word.find_first_not_of('-'), word.size()));
    bare = bare.substr(0, bare.find('='));
    const std::string nearest = nearest_name(bare, names);
    return "unknown option '" + word + "'" +
           (nearest.empty() ? std::string() : ": did you mean --" + nearest + "?");
}

// Words that CLI11 would take otherwise than the user most likely meant them. After an option
// that needs a value, a word that begins with a dash is more likely the next option, the value
// forgotten, than a name: `--frame-hashes --timing-log` would otherwise write the hashes to a
// file called --timing-log (such a name is given joined by '=', or as a path). And `-headless`
// would be -h, the help.
void refuse_misleading_words(const CLI::App& app, int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        if (word == "--") {
            return;
        }
        if (word.size() > 2 && word[0] == '-' && word[1] != '-') {
            // Only -h is short: a longer word with one dash is a long option mistyped.
            usage_error(unknown_word(app, word));
        }
        if (word.rfind("--", 0) != 0 || word.find('=') != std::string::npos) {
            continue;
        }
        const CLI::Option* option = app.get_option_no_throw(word);
        if (option == nullptr || option->get_items_expected_min() == 0 || i + 1 == argc) {
            continue;
        }
        const std::string value = argv[++i];
        if (value.size() < 2 || value[0] != '-' || value == "--") {
            continue;
        }
        const std::string form = option->get_type_name();
        const bool names_a_file = form == "FILE" || form == "DIR";
        usage_error(word + " needs a value: " + form + " ('" + value + "' looks like an option" +
                    (names_a_file ? "; for a file of that name write " + word + "=" + value +
                                        " or ./" + value
                                  : std::string()) +
                    ")");
    }
}
} // namespace

bool parse_options(int argc, char** argv, Options& options) {
    std::string about = "trails: a self-running 320x200 graphics show on an emulated VBE 2.0 PC.\n"
                        "Any key ends the show; closing the window does too.";
    if (const std::string left_out = parts_left_out(); !left_out.empty()) {
        about += "\nBuilt without: " + left_out + ".";
    }
    CLI::App app{about, "trails"};
    app.formatter(std::make_shared<HelpFormatter>());
    app.get_formatter()->column_width(29);
    // Given twice, an option is refused in our own words, after the parse.
    app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    app.set_help_flag("-h,--help", "print this help and exit");
    app.set_version_flag("--version", std::string("trails ") + TRAILS_VERSION,
                         "print the version and exit");
    const std::string environment = environment_help();
    app.footer(keys_help() + "\n" + (environment.empty() ? "" : environment + "\n") +
               exit_statuses_footer());
    auto* headless = app.add_flag("--headless", options.headless,
                                  "no window: a virtual clock, as fast as the host can go");
    app.add_option("--frame-hashes", options.frame_hashes_path,
                   "write '<scan-out> <FNV-1a hash>' for each scan-out; - stdout")
        ->type_name("FILE");
    std::string key_at;
    app.add_option("--key-at", key_at, "strike a key at the start, or as retrace N begins")
        ->type_name("start|N")
        ->check(CLI::Validator(check_key_at, "", "key time"));
    app.add_option("--card", options.card, "the emulated video card (default standard)")
        ->type_name("NAME")
        ->check(one_of(card_profile_names()));
    bool list_cards = false;
    app.add_flag("--list-cards", list_cards, "list the emulated video cards and exit");
    app.add_option("--bios", options.bios,
                   "the video BIOS: ours, or a packaged ROM run in an x86 emulator")
        ->type_name("native|vgabios|seabios")
        ->check(one_of(video_bios_names()));
    std::vector<std::string> failing_dpmi;
    app.add_option("--fail-dpmi", failing_dpmi,
                   "make the DPMI host refuse function FUNC (hexadecimal); may be repeated")
        ->type_name("FUNC")
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
        ->check(CLI::Validator(check_dpmi_function, "", "DPMI function"));
    std::string loop_count;
    auto* loop = app.add_option("--loop", loop_count,
                                "play again whenever the show ends by itself; COUNT times in all")
                     ->type_name("[=COUNT]")
                     ->expected(0, 1)
                     ->check(CLI::Validator(check_pass_count, "", "count"));
    add_view_options(app, options.view, headless);
    add_output_options(app, options.outputs);
    app.add_flag("--real-time", options.real_time,
                 "with --headless: retraces at 70 Hz of the wall clock, as in a window")
        ->needs(headless)
        ->group("Diagnostics");
    refuse_misleading_words(app, argc, argv);
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        app.exit(e);
        return false;
    } catch (const CLI::CallForAllHelp& e) {
        app.exit(e);
        return false;
    } catch (const CLI::CallForVersion& e) {
        app.exit(e);
        return false;
    } catch (const CLI::ExtrasError&) {
        const auto extras = app.remaining();
        usage_error(unknown_word(app, extras.empty() ? std::string() : extras.front()));
    } catch (const CLI::ParseError& e) {
        usage_error(complaint_about(e, app));
    }
    refuse_repeated_options(app);
    if (list_cards) {
        print_cards();
        return false;
    }
    // A ROM answers for itself: the profiles that describe other VBE answers need the native BIOS.
    if (options.bios != NATIVE_VIDEO_BIOS && options.card != standard_card().name) {
        usage_error("--card " + options.card + " needs --bios native");
    }
    for (const std::string& function : failing_dpmi) {
        options.failing_dpmi_functions.push_back(*parse_dpmi_function(function));
    }
    if (loop->count() > 0) {
        options.passes = loop_count.empty() ? 0 : std::stoll(loop_count);
    }
    if (const std::string complaint = check_option_combination(options); !complaint.empty()) {
        usage_error(complaint);
    }
    if (names_standard_output(options.outputs.record_path) && ::isatty(STDOUT_FILENO)) {
        // A picture's bytes would garble the terminal, and nobody could watch them.
        usage_error("--record -: standard output is a terminal; send it to a file or a pipe "
                    "(e.g. | ffplay -)");
    }
    if (!options.outputs.record_format) {
        options.outputs.record_format = recording_format_of(options.outputs.record_path);
    }
    if (key_at == "start") {
        options.key_at_start = true;
    } else if (!key_at.empty()) {
        options.key_at_retrace = std::stoll(key_at);
    }
    refuse_parts_left_out(options);
    return true;
}
