#pragma once
#include <cstdint>
#include <optional>
#include <string>

// What the page's address asks for, as the native options would.
struct PagePlaySettings {
    std::string card = "standard";
    bool key_at_start = false;
    std::optional<int64_t> key_at_retrace;
    bool virtual_clock = false;
};

// Plays the show once on a fresh emulated PC, its pictures and waits going through the page.
// Returns the exit status; what the native program would print has been printed.
int play_in_page(const PagePlaySettings& settings);
