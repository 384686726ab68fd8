#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/core/scan_out_range.h"
#include "host/image/pixel_size.h"
#include "host/outputs/screenshot.h"
#include "host/record/recording_format.h"

// Where and how the show is seen.
struct ViewOptions {
    bool terminal = false;
    std::optional<PixelSize> window_size;
    bool fullscreen = false;
    bool integer_scale = false;
    bool square_pixels = false; // 320 x 200 shown unstretched instead of on a 4:3 screen
    bool vsync = false;
    bool crt = false; // the CRT look, in the window and in recordings
    bool start_paused = false;
    std::optional<int64_t> seek; // the first scan-out shown
    double speed = 1.0;          // the emulated clock against real time
    std::string capture_dir;     // where the hotkeys' files go; empty: the current folder
};

// Files the run writes besides the frame-hash log.
struct OutputOptions {
    std::string record_path;                      // "-": standard output
    std::optional<RecordingFormat> record_format; // --format, or else as the name says
    std::optional<PixelSize> record_size;
    ScanOutRange record_range;
    std::vector<Screenshot> screenshots;
    std::string png_directory;
    std::optional<PixelSize> picture_size;
    std::string contact_sheet_path;
    std::string timing_log_path;
};

// What the user asked for on the command line.
struct Options {
    bool headless = false;
    bool real_time = false;        // headless, but retraces come at the wall clock's pace
    std::string frame_hashes_path; // "-": standard output
    int64_t passes = 1; // how often the show runs when no key ends it; 0 for ever (--loop)
    bool key_at_start = false;
    std::optional<int64_t> key_at_retrace;
    std::string card = "standard";
    std::string bios = "native"; // the video BIOS: "native" or a ROM's name
    std::vector<uint16_t> failing_dpmi_functions;
    ViewOptions view;
    OutputOptions outputs;
};

// Parses the command line into `options`. True to go on and run the show; false when the
// command line asked only for what has now been printed (--help, --version, --list-cards).
// Throws HostError (64) on a usage error.
bool parse_options(int argc, char** argv, Options& options);
