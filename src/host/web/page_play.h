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
    int64_t passes = 1; // 0: for ever
    std::optional<int64_t> seek;
    std::string seek_name = "seek"; // the address's name for it, for a complaint
    bool start_paused = false;
    double speed = 1;
    bool crt = false;
    bool square_pixels = false;
    bool hashes = true; // each scan-out's hash for the page's frameHashes()
};

// Plays the show on a fresh emulated PC, again on a fresh one each time it ends by itself while
// passes are left, its pictures, waits and keys going through the page. Returns the exit status;
// what the native program would print has been printed.
int play_in_page(const PagePlaySettings& settings);
