#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// What the user asked for on the command line.
struct Options {
    bool headless = false;
    std::string frame_hashes_path;
    bool key_at_start = false;
    std::optional<int64_t> key_at_retrace;
    std::string card = "standard";
    std::string bios = "native"; // the video BIOS: "native" or a ROM's name
    std::vector<uint16_t> failing_dpmi_functions;
};

// Parses the command line into `options`. Returns an exit status when the program should stop
// now (0 after --help or --version, 64 after a usage error, with one line on stderr), or
// nullopt to go on.
std::optional<int> parse_options(int argc, char** argv, Options& options);
