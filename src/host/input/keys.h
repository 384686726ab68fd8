#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

// The keys of a US PC keyboard and the BIOS word each puts in the keyboard buffer (scan code in
// the high byte, character or 0 in the low byte), as INT 16h reads them back. Every front end
// turns its own notion of a key into one of these, so the show sees the same word for the same
// key whatever the screen.
struct PcKey {
    std::string_view code; // the key's position name, as a browser's KeyboardEvent.code says it
    uint8_t usb_usage;     // USB HID keyboard usage, which is also SDL's scancode
    uint8_t scan_code;
    char character; // 0 for keys that type none
    char shifted;
};

struct KeyModifiers {
    bool shift = false;
    bool control = false;
    bool alt = false;
};

constexpr uint16_t BIOS_KEY_ESCAPE = 0x011B;
constexpr uint16_t BIOS_KEY_ENTER = 0x1C0D;
constexpr uint16_t BIOS_KEY_SPACE = 0x3920;

std::span<const PcKey> pc_keys();

// The word of a key found by its USB usage or its position name; nullopt for keys that put
// nothing in the buffer (Shift, Ctrl, Alt, the lock keys alone) or that a PC keyboard lacks.
std::optional<uint16_t> bios_key_for_usb_usage(unsigned usage, KeyModifiers modifiers = {});
std::optional<uint16_t> bios_key_for_code(std::string_view code, KeyModifiers modifiers = {});

// The word for one byte that a terminal sends: the key that types it (Ctrl+letter for control
// bytes, Backspace for DEL); a byte no key types comes with scan code 0, as an Alt+keypad entry
// does.
uint16_t bios_key_for_character(unsigned char byte);
