#pragma once
#include <string>

// What this build has of the parts a packager may leave out (the build's options set these).
constexpr bool BUILT_WITH_WINDOW = TRAILS_WITH_WINDOW;
constexpr bool BUILT_WITH_PICTURES = TRAILS_WITH_PICTURES;
constexpr bool BUILT_WITH_ROM_BIOS = TRAILS_WITH_ROM_BIOS;
constexpr bool BUILT_WITH_TERMINAL = TRAILS_WITH_TERMINAL;

// The parts left out, for the user: "the window, PNG pictures"; empty when none is.
inline std::string parts_left_out() {
    std::string parts;
    const auto add = [&parts](bool built, const char* part) {
        if (!built) {
            parts += (parts.empty() ? "" : ", ") + std::string(part);
        }
    };
    add(BUILT_WITH_WINDOW, "the window");
    add(BUILT_WITH_TERMINAL, "the terminal view");
    add(BUILT_WITH_PICTURES, "PNG pictures");
    add(BUILT_WITH_ROM_BIOS, "ROM video BIOSes");
    return parts;
}
