/*
 * Parses option values into typed results, with nullopt for text of the wrong form. Most check
 * functions call the matching parser and turn a failure into a message, so what is accepted and
 * what is later parsed cannot drift apart. Whole numbers go through parse_count, and times in
 * seconds and speeds through parse_decimal; both limit the length and leave no room for signs or
 * spaces.
 */
#include "host/options/option_values.h"

#include <cctype>
#include <charconv>

#include "host/core/show_scenes.h"

namespace {
// The complaint in check_pixel_size spells this number out, so change both together.
constexpr int LARGEST_SIDE = 16384;

// Digits with at most one point among them, as people write a time or a speed.
std::optional<double> parse_decimal(const std::string& text) {
    // A digit is needed on both sides of a point: ".5" and "5." are refused, "0.5" is accepted.
    if (text.empty() || text.size() > 12 || text.front() == '.' || text.back() == '.') {
        return std::nullopt;
    }
    int points = 0;
    for (const char c : text) {
        if (c == '.') {
            ++points;
        } else if (!std::isdigit(static_cast<unsigned char>(c))) {
            return std::nullopt;
        }
    }
    double value = 0;
    // Points are counted because std::from_chars stops at a second one and still succeeds: "1.2.3"
    // would read as 1.2.
    if (points > 1 ||
        std::from_chars(text.data(), text.data() + text.size(), value).ec != std::errc{}) {
        return std::nullopt;
    }
    return value;
}

std::optional<int> parse_side(const std::string& text) {
    const auto value = parse_count(text);
    // The range is tested on the 64-bit value, before the cast to int could cut a long number down
    // to one that looks valid.
    if (!value || *value < 1 || *value > LARGEST_SIDE) {
        return std::nullopt;
    }
    return static_cast<int>(*value);
}
} // namespace

std::optional<int64_t> parse_count(const std::string& text) {
    // Twelve digits keep the value below 10^12, so the sum in the loop cannot overflow int64_t.
    if (text.empty() || text.size() > 12) {
        return std::nullopt;
    }
    int64_t value = 0;
    for (const char c : text) {
        // The cast matters because std::isdigit is undefined for a negative char, which a
        // non-ASCII byte can be.
        if (!std::isdigit(static_cast<unsigned char>(c))) {
            return std::nullopt;
        }
        value = value * 10 + (c - '0');
    }
    return value;
}

std::string check_count(const std::string& text) {
    return parse_count(text) ? std::string() : "must be a number from 0 (e.g. 2000)";
}

std::optional<PixelSize> parse_pixel_size(const std::string& text) {
    // Splits at the first x. In "960x720x2" the height text is "720x2", which parse_side refuses.
    const size_t x = text.find_first_of("xX");
    if (x == std::string::npos) {
        return std::nullopt;
    }
    const auto width = parse_side(text.substr(0, x));
    const auto height = parse_side(text.substr(x + 1));
    if (!width || !height) {
        return std::nullopt;
    }
    return PixelSize{*width, *height};
}

std::string check_pixel_size(const std::string& text) {
    return parse_pixel_size(text) ? std::string()
                                  : "must be WIDTHxHEIGHT in pixels (1 to 16384), e.g. 960x720";
}

std::optional<ScanOutRange> parse_scan_out_range(const std::string& text) {
    const size_t colon = text.find(':');
    if (colon == std::string::npos) {
        return std::nullopt;
    }
    // An end left out keeps the default that ScanOutRange gives it, so ":" returns the range
    // unchanged.
    ScanOutRange range;
    const std::string first = text.substr(0, colon);
    const std::string last = text.substr(colon + 1);
    if (!first.empty()) {
        const auto value = parse_count(first);
        if (!value) {
            return std::nullopt;
        }
        range.first = *value;
    }
    if (!last.empty()) {
        const auto value = parse_count(last);
        if (!value) {
            return std::nullopt;
        }
        range.last = *value;
    }
    // Compared after the defaults are in place; equal ends such as "5:5" are accepted.
    if (range.first > range.last) {
        return std::nullopt;
    }
    return range;
}

std::string check_scan_out_range(const std::string& text) {
    return parse_scan_out_range(text)
               ? std::string()
               : "must be FIRST:LAST (scan-outs from 0, FIRST <= LAST; either may be left out)";
}

std::optional<Screenshot> parse_screenshot(const std::string& text) {
    // The first colon ends the number, so the file name may hold colons itself: "700:a:b.png"
    // gives the path "a:b.png".
    const size_t colon = text.find(':');
    if (colon == std::string::npos || colon + 1 == text.size()) {
        return std::nullopt;
    }
    const auto scan_out = parse_count(text.substr(0, colon));
    if (!scan_out) {
        return std::nullopt;
    }
    return Screenshot{*scan_out, text.substr(colon + 1)};
}

std::string check_screenshot(const std::string& text) {
    const auto shot = parse_screenshot(text);
    if (!shot) {
        return "must be N:FILE, N a scan-out from 0 (e.g. 700:shot.png)";
    }
    // The parser does not look at the extension, so the name is checked here.
    return check_picture_name(shot->path);
}

std::string check_picture_name(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // More than four characters are required, so a bare ".png" is refused, also after a folder as
    // in "shots/.png". "a.PNG" passes once lowered.
    std::string extension = name.size() > 4 ? name.substr(name.size() - 4) : std::string();
    for (char& c : extension) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return extension == ".png" ? std::string()
                               : path + " is not named .png (pictures are PNG files)";
}

std::optional<int64_t> parse_seek(const std::string& text) {
    // The final s selects seconds, where a fraction is allowed: "28.5s" passes 28.5 on. Without it
    // the text must be a whole scan-out, so "28.5" is refused, and so is a lone "s".
    if (text.size() > 1 && text.back() == 's') {
        const auto seconds = parse_decimal(text.substr(0, text.size() - 1));
        if (!seconds) {
            return std::nullopt;
        }
        return scan_out_at_seconds(*seconds);
    }
    return parse_count(text);
}

std::string check_seek(const std::string& text) {
    return parse_seek(text) ? std::string()
                            : "must be a scan-out from 0 (2000) or seconds from the start (28.5s)";
}

std::optional<double> parse_speed(const std::string& text) {
    std::optional<double> speed;
    if (const size_t slash = text.find('/'); slash != std::string::npos) {
        const auto over = parse_decimal(text.substr(0, slash));
        const auto under = parse_decimal(text.substr(slash + 1));
        // A zero divisor leaves speed empty, so it is refused below without a division.
        if (over && under && *under > 0) {
            speed = *over / *under;
        }
    } else {
        speed = parse_decimal(text);
    }
    // The limits apply to the quotient and include both ends: "1/4" gives exactly 0.25 and passes,
    // as does "10/5", which gives 2.
    if (!speed || *speed < 0.25 || *speed > 4.0) {
        return std::nullopt;
    }
    return speed;
}

std::string check_speed(const std::string& text) {
    return parse_speed(text) ? std::string() : "must be from 1/4 to 4 (e.g. 0.5, 1/4, 2)";
}
