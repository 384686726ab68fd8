#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// One display mode the card's BIOS offers.
struct ModeDescription {
    uint16_t number = 0;
    int width = 0;
    int height = 0;
    int bits_per_pixel = 0;
};

// Everything that tells one emulated card (and its video BIOS) from another.
struct CardProfile {
    std::string name;
    std::string description;
    bool vbe_present = true;      // 4F00h answers at all
    bool writes_signature = true; // 4F00h replaces "VBE2" by "VESA"
    uint16_t vbe_version = 0x0200;
    uint32_t video_memory_bytes = 4u << 20;
    uint16_t window_granularity_kb = 64;
    uint32_t linear_buffer_address = 0xE0000000; // 0: no linear frame buffer
    int scan_line_padding_bytes = 0;             // added to every logical scan line
    bool answers_mode_zero = false; // 4F01h describes "mode 0" (a text mode) instead of failing
    bool set_mode_fails = false;    // 4F02h refuses every mode
    bool banks_refused_with_linear_buffer = false; // 4F05h fails while a mode runs with the LFB
    std::vector<ModeDescription> modes;

    const ModeDescription* find_mode(uint16_t number) const;
};

// The card every run gets unless told otherwise.
CardProfile standard_card();

// A named card, or nullptr; `card_profile_names` lists what exists.
const CardProfile* find_card_profile(std::string_view name);
std::vector<std::string> card_profile_names();
const std::vector<CardProfile>& card_profiles();
