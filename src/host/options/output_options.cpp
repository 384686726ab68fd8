/*
 * Registers the view, recording, picture and timing options with CLI11, then judges the filled-in
 * options as a whole. The two add functions bind each option to a field of the caller's structs,
 * directly or through a callback that parses the text; the structs must outlive the parsing,
 * because that is when CLI11 writes to them. Rules about a single value run as validators ahead of
 * the callback, and plain conflicts and needs are declared on the option itself.
 * check_option_combination belongs after parsing: it holds the rules that depend on several values
 * and returns the first complaint it meets.
 */
#include "host/options/output_options.h"

#include <CLI/CLI.hpp>
#include <cstdint>
#include <optional>
#include <utility>

#include "host/image/crt_look.h"
#include "host/options/option_values.h"
#include "host/outputs/standard_output.h"
#include "host/playback/show_passes.h"
#include "host/record/recording_format.h"

namespace {
// CLI11 takes an empty string from `check` as acceptance and other text as the complaint. The
// empty description keeps the validator from adding words to the option's type name in --help.
CLI::Validator validator(std::string (*check)(const std::string&), const char* name) {
    return CLI::Validator(check, "", name);
}

// The CRT look of a 320x200 picture at one column per pixel and one row per monitor line.
constexpr PixelSize CRT_UNIT{320, 200 * MONITOR_LINES_PER_CARD_LINE};

struct NamedFormat {
    const char* name;
    RecordingFormat format;
};
// The names --format accepts. The list is repeated by hand in check_format_name, in the type name
// of --format and in the complaints about --record, so a new format has to be added there too.
constexpr NamedFormat RECORDING_FORMATS[] = {{"y4m", RecordingFormat::y4m},
                                             {"mp4", RecordingFormat::mp4},
                                             {"mkv", RecordingFormat::mkv},
                                             {"webm", RecordingFormat::webm},
                                             {"gif", RecordingFormat::gif}};

// Matches the whole name exactly, so "MP4" is not found; check_format_name turns the nullopt into
// a complaint.
std::optional<RecordingFormat> format_named(const std::string& name) {
    for (const NamedFormat& format : RECORDING_FORMATS) {
        if (name == format.name) {
            return format.format;
        }
    }
    return std::nullopt;
}

std::string check_format_name(const std::string& name) {
    return format_named(name) ? std::string() : "must be one of y4m, mp4, mkv, webm, gif";
}

// The output that goes to standard output, as the user gave it, or empty: of the outputs that
// write where they are told (not pictures, which are named .png).
std::string output_on_standard_output(const Options& options) {
    // The order decides which one is named when several go to standard output: --timing-log -
    // together with --record - gives "--record -".
    for (const auto& [option, path] : {std::pair{"--record", &options.outputs.record_path},
                                       {"--frame-hashes", &options.frame_hashes_path},
                                       {"--timing-log", &options.outputs.timing_log_path}}) {
        if (names_standard_output(*path)) {
            return std::string(option) + " " + *path;
        }
    }
    return {};
}

// ffmpeg's limit on a picture, whatever the encoder: with a margin of 128 pixels each way, its
// bytes at 8 a pixel must be counted in a signed 32-bit number.
bool ffmpeg_takes_size(PixelSize size) {
    // Widening the first factor makes the whole product 64-bit, so a huge size is refused instead
    // of overflowing. 16384x16000 gives 16512 * 16128 * 8 = 2130444288, just under 2147483647;
    // 16384x16384 gives 2181169152 and is refused.
    return (int64_t{size.width} + 128) * (size.height + 128) * 8 < INT32_MAX;
}
} // namespace

void add_view_options(CLI::App& app, ViewOptions& view, CLI::Option* headless) {
    const char* group = "Window and terminal";
    auto* terminal = app.add_flag("--terminal", view.terminal,
                                  "play in this terminal (half blocks in colour), not in a window")
                         ->group(group)
                         ->excludes(headless);
    // Gives an option the group and the two exclusions that the window's options share, so that
    // CLI11 itself rejects, say, --fullscreen with --terminal.
    const auto window_only = [&](CLI::Option* option) {
        option->group(group)->excludes(headless)->excludes(terminal);
    };
    window_only(app.add_option_function<std::string>(
                       "--window",
                       [&view](const std::string& v) { view.window_size = parse_pixel_size(v); },
                       "open the window at this size (default 960x720; 960x600 square)")
                    ->type_name("WxH")
                    ->check(validator(check_pixel_size, "size")));
    window_only(app.add_flag("--fullscreen", view.fullscreen,
                             "start in fullscreen (Alt+Enter toggles it)"));
    window_only(app.add_flag("--integer-scale", view.integer_scale,
                             "scale by whole multiples only, black bars around"));
    window_only(
        app.add_flag("--vsync", view.vsync, "pace retraces by the display's refresh, not 70 Hz"));
    app.add_flag("--square-pixels", view.square_pixels,
                 "show 320x200 unstretched (16:10), not as 4:3: window 960x600")
        ->group(group);
    // Does not exclude --headless, unlike the window's options, because the look also goes into
    // recordings.
    app.add_flag("--crt", view.crt,
                 "a 70 Hz VGA monitor's look: scan lines, glow (window, recordings)")
        ->group(group);
    app.add_flag("--start-paused", view.start_paused,
                 "pause at the first picture (Ctrl+P resumes, . steps)")
        ->group(group)
        ->excludes(headless);
    app.add_option_function<std::string>(
           "--seek", [&view](const std::string& v) { view.seek = parse_seek(v); },
           "start at scan-out N or at a time (28.5s), reached at full speed")
        ->type_name("N")
        ->group(group)
        ->excludes(headless)
        ->check(validator(check_seek, "seek"));
    app.add_option_function<std::string>(
           "--speed", [&view](const std::string& v) { view.speed = *parse_speed(v); },
           "play X times as fast, 1/4 to 4 (< and > change it); every picture stays")
        ->type_name("X")
        ->group(group)
        ->excludes(headless)
        ->check(validator(check_speed, "speed"));
    // The folder has to exist when the command line is parsed. `description` returns a changed
    // copy of CLI11's validator, here with no text to add to --help.
    app.add_option("--capture-dir", view.capture_dir,
                   "where Ctrl+F5 and Ctrl+Shift+F5 save (default: the current folder)")
        ->type_name("DIR")
        ->group(group)
        ->excludes(headless)
        ->check(CLI::ExistingDirectory.description(""));
}

void add_output_options(CLI::App& app, OutputOptions& outputs) {
    const char* recording = "Recording";
    auto* record = app.add_option("--record", outputs.record_path,
                                  "record to FILE: .y4m; .mp4 .mkv .webm .gif by ffmpeg; - stdout")
                       ->type_name("FILE")
                       ->group(recording);
    // `needs` makes CLI11 refuse this option without --record, as it does for the size and the
    // range below, so check_option_combination does not test for that.
    app.add_option_function<std::string>(
           "--format",
           [&outputs](const std::string& v) { outputs.record_format = format_named(v); },
           "the recording's format, where its name does not say (--record -)")
        ->type_name("y4m|mp4|mkv|webm|gif")
        ->group(recording)
        ->needs(record)
        ->check(validator(check_format_name, "format"));
    app.add_option_function<std::string>(
           "--record-size",
           [&outputs](const std::string& v) { outputs.record_size = parse_pixel_size(v); },
           "recorded size (default 960x720; GIF 640x480; y4m 320x200)")
        ->type_name("WxH")
        ->group(recording)
        ->needs(record)
        ->check(validator(check_pixel_size, "size"));
    app.add_option_function<std::string>(
           "--record-range",
           [&outputs](const std::string& v) { outputs.record_range = *parse_scan_out_range(v); },
           "record only scan-outs FIRST to LAST (70 a second)")
        ->type_name("FIRST:LAST")
        ->group(recording)
        ->needs(record)
        ->check(validator(check_scan_out_range, "range"));

    const char* pictures = "Pictures";
    // A vector option would by default also swallow the arguments that follow its value. One value
    // per use, with TakeAll, keeps each --screenshot to its own N:FILE and still collects the
    // repeats: 0:a.png and 70:b.png, each after its own --screenshot, reach the callback as two
    // values in one vector.
    app.add_option_function<std::vector<std::string>>(
           "--screenshot",
           [&outputs](const std::vector<std::string>& values) {
               for (const std::string& v : values) {
                   outputs.screenshots.push_back(*parse_screenshot(v));
               }
           },
           "save scan-out N (from 0) as a PNG; may be repeated")
        ->type_name("N:FILE")
        ->type_size(1)
        ->expected(1)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
        ->group(pictures)
        ->check(validator(check_screenshot, "screenshot"));
    // Takes any text here; the name - is turned away later, in check_option_combination.
    app.add_option("--png-dir", outputs.png_directory, "save every scan-out as DIR/NNNNN.png")
        ->type_name("DIR")
        ->group(pictures);
    app.add_option_function<std::string>(
           "--picture-size",
           [&outputs](const std::string& v) { outputs.picture_size = parse_pixel_size(v); },
           "size of those PNGs (default 320x200)")
        ->type_name("WxH")
        ->group(pictures)
        ->check(validator(check_pixel_size, "size"));
    app.add_option("--contact-sheet", outputs.contact_sheet_path,
                   "save a PNG of thumbnails, one per second of the show")
        ->type_name("FILE")
        ->group(pictures)
        ->check(validator(check_picture_name, "picture name"));

    app.add_option("--timing-log", outputs.timing_log_path,
                   "write '<scan-out> <monotonic ns>' for each scan-out; - stdout")
        ->type_name("FILE")
        ->group("Diagnostics");
}

std::string check_option_combination(const Options& options) {
    const OutputOptions& outputs = options.outputs;
    // Either of two options will do, which `needs` cannot say, since it asks for every option it
    // is given.
    if (outputs.picture_size && outputs.screenshots.empty() && outputs.png_directory.empty()) {
        return "--picture-size needs --screenshot or --png-dir";
    }
    // --format wins over the file's name: out.mkv with --format mp4 is recorded as mp4.
    const auto format =
        outputs.record_format ? outputs.record_format : recording_format_of(outputs.record_path);
    // A missing format matters only when something is recorded, hence the test of the path. The
    // name - has no ending to go by, so it gets advice of its own.
    if (!outputs.record_path.empty() && !format) {
        return names_standard_output(outputs.record_path)
                   ? "--record -: say the format with --format (y4m, mp4, mkv, webm or gif)"
                   : "--record: cannot tell the format of '" + outputs.record_path +
                         "' (name it .y4m, .mp4, .mkv, .webm or .gif, or give --format)";
    }
    if (names_standard_output(outputs.png_directory)) {
        return "--png-dir -: a folder of pictures cannot go to standard output (name a folder, "
               "or ./- for one called -)";
    }
    // Only the first such output is named, even when several would clash with the picture in the
    // terminal.
    if (const std::string output = output_on_standard_output(options);
        !output.empty() && options.view.terminal) {
        return "--terminal and " + output +
               " cannot be used together: both write to standard output";
    }
    // 641x480 is refused for mp4, mkv and webm but passes for y4m and GIF.
    if (outputs.record_size && format && *format != RecordingFormat::y4m &&
        *format != RecordingFormat::gif &&
        (outputs.record_size->width % 2 != 0 || outputs.record_size->height % 2 != 0)) {
        return "--record-size: width and height must be even for " + outputs.record_path;
    }
    // GIF is exempt from the even sizes above but not from this limit, as ffmpeg writes it too;
    // only y4m skips both.
    if (outputs.record_size && format && *format != RecordingFormat::y4m &&
        !ffmpeg_takes_size(*outputs.record_size)) {
        return "--record-size " + std::to_string(outputs.record_size->width) + "x" +
               std::to_string(outputs.record_size->height) +
               ": larger than ffmpeg takes (16384x16000 is about the most)";
    }
    if (options.view.vsync && options.headless) {
        return "--vsync needs a window";
    }
    // Whether a scan-out can be reached is judged together with the number of passes, so
    // check_seek cannot settle it while it sees --seek alone.
    if (const std::string why = seek_out_of_reach(options.view.seek, options.passes);
        !why.empty()) {
        return "--seek: " + why;
    }
    // The size has to be whole multiples of CRT_UNIT both ways. 960x800 is 3 x 320 by 2 x 400 and
    // passes; 960x720 leaves 320 lines over and is refused. Without --record-size there is nothing
    // to test here.
    if (options.view.crt && outputs.record_size && format &&
        (outputs.record_size->width % CRT_UNIT.width != 0 ||
         outputs.record_size->height % CRT_UNIT.height != 0)) {
        return "--record-size: with --crt, a whole multiple of 320x400 (e.g. 960x800)";
    }
    return {};
}
