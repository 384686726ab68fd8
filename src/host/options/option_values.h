#pragma once
#include <optional>
#include <string>

#include "host/options/options.h"

// The forms of option values, each with the one-line complaint CLI11 shows when a value does
// not have that form (empty when it does).

std::optional<PixelSize> parse_pixel_size(const std::string& text);
std::string check_pixel_size(const std::string& text);

// "FIRST:LAST", "FIRST:" (to the end), ":LAST" or ":" (the whole show).
std::optional<ScanOutRange> parse_scan_out_range(const std::string& text);
std::string check_scan_out_range(const std::string& text);

// "N:FILE", FILE a picture's name.
std::optional<Screenshot> parse_screenshot(const std::string& text);
std::string check_screenshot(const std::string& text);

// A picture's name: NAME.png (in any case), as the pictures are PNG files.
std::string check_picture_name(const std::string& path);

// A scan-out or retrace number: decimal digits, at most 12 of them.
std::optional<int64_t> parse_count(const std::string& text);
std::string check_count(const std::string& text);

// A scan-out to start at: N, or a time from the show's start as SECONDSs (28.5s), to the
// nearest scan-out.
std::optional<int64_t> parse_seek(const std::string& text);
std::string check_seek(const std::string& text);

// A playback speed from 1/4 to 4: a decimal number (0.5, 2) or a fraction (1/4).
std::optional<double> parse_speed(const std::string& text);
std::string check_speed(const std::string& text);
