/*
 * Looks keys up in one constant table and packs the match into a 16-bit word, scan code high and
 * character low. A key can be found by USB usage, by position name or by a typed byte, and each
 * lookup is a linear scan that returns the first matching row, so table order decides between keys
 * that share a character. Lookups by usage or name pass through word_of, which applies the
 * modifiers. The byte lookup takes no modifiers and puts the byte itself in the low half.
 */
#include "host/input/keys.h"

namespace {
// Columns are position name, USB usage, scan code, plain character, shifted character. Keep the
// main block above the keypad: '7' must find Digit7 (scan code 0x08) before Numpad7 (0x47), and
// '/' must find Slash before NumpadDivide. Scan codes may repeat, as Numpad7 and Home both have
// 0x47.
constexpr PcKey KEYS[] = {
    {"Escape", 0x29, 0x01, 0x1B, 0x1B},
    {"Digit1", 0x1E, 0x02, '1', '!'},
    {"Digit2", 0x1F, 0x03, '2', '@'},
    {"Digit3", 0x20, 0x04, '3', '#'},
    {"Digit4", 0x21, 0x05, '4', '$'},
    {"Digit5", 0x22, 0x06, '5', '%'},
    {"Digit6", 0x23, 0x07, '6', '^'},
    {"Digit7", 0x24, 0x08, '7', '&'},
    {"Digit8", 0x25, 0x09, '8', '*'},
    {"Digit9", 0x26, 0x0A, '9', '('},
    {"Digit0", 0x27, 0x0B, '0', ')'},
    {"Minus", 0x2D, 0x0C, '-', '_'},
    {"Equal", 0x2E, 0x0D, '=', '+'},
    {"Backspace", 0x2A, 0x0E, 0x08, 0x08},
    {"Tab", 0x2B, 0x0F, 0x09, 0},
    {"KeyQ", 0x14, 0x10, 'q', 'Q'},
    {"KeyW", 0x1A, 0x11, 'w', 'W'},
    {"KeyE", 0x08, 0x12, 'e', 'E'},
    {"KeyR", 0x15, 0x13, 'r', 'R'},
    {"KeyT", 0x17, 0x14, 't', 'T'},
    {"KeyY", 0x1C, 0x15, 'y', 'Y'},
    {"KeyU", 0x18, 0x16, 'u', 'U'},
    {"KeyI", 0x0C, 0x17, 'i', 'I'},
    {"KeyO", 0x12, 0x18, 'o', 'O'},
    {"KeyP", 0x13, 0x19, 'p', 'P'},
    {"BracketLeft", 0x2F, 0x1A, '[', '{'},
    {"BracketRight", 0x30, 0x1B, ']', '}'},
    {"Enter", 0x28, 0x1C, 0x0D, 0x0D},
    {"KeyA", 0x04, 0x1E, 'a', 'A'},
    {"KeyS", 0x16, 0x1F, 's', 'S'},
    {"KeyD", 0x07, 0x20, 'd', 'D'},
    {"KeyF", 0x09, 0x21, 'f', 'F'},
    {"KeyG", 0x0A, 0x22, 'g', 'G'},
    {"KeyH", 0x0B, 0x23, 'h', 'H'},
    {"KeyJ", 0x0D, 0x24, 'j', 'J'},
    {"KeyK", 0x0E, 0x25, 'k', 'K'},
    {"KeyL", 0x0F, 0x26, 'l', 'L'},
    {"Semicolon", 0x33, 0x27, ';', ':'},
    {"Quote", 0x34, 0x28, '\'', '"'},
    {"Backquote", 0x35, 0x29, '`', '~'},
    {"Backslash", 0x31, 0x2B, '\\', '|'},
    {"KeyZ", 0x1D, 0x2C, 'z', 'Z'},
    {"KeyX", 0x1B, 0x2D, 'x', 'X'},
    {"KeyC", 0x06, 0x2E, 'c', 'C'},
    {"KeyV", 0x19, 0x2F, 'v', 'V'},
    {"KeyB", 0x05, 0x30, 'b', 'B'},
    {"KeyN", 0x11, 0x31, 'n', 'N'},
    {"KeyM", 0x10, 0x32, 'm', 'M'},
    {"Comma", 0x36, 0x33, ',', '<'},
    {"Period", 0x37, 0x34, '.', '>'},
    {"Slash", 0x38, 0x35, '/', '?'},
    {"NumpadMultiply", 0x55, 0x37, '*', '*'},
    {"Space", 0x2C, 0x39, ' ', ' '},
    {"F1", 0x3A, 0x3B, 0, 0},
    {"F2", 0x3B, 0x3C, 0, 0},
    {"F3", 0x3C, 0x3D, 0, 0},
    {"F4", 0x3D, 0x3E, 0, 0},
    {"F5", 0x3E, 0x3F, 0, 0},
    {"F6", 0x3F, 0x40, 0, 0},
    {"F7", 0x40, 0x41, 0, 0},
    {"F8", 0x41, 0x42, 0, 0},
    {"F9", 0x42, 0x43, 0, 0},
    {"F10", 0x43, 0x44, 0, 0},
    {"Numpad7", 0x5F, 0x47, '7', 0},
    {"Numpad8", 0x60, 0x48, '8', 0},
    {"Numpad9", 0x61, 0x49, '9', 0},
    {"NumpadSubtract", 0x56, 0x4A, '-', '-'},
    {"Numpad4", 0x5C, 0x4B, '4', 0},
    {"Numpad5", 0x5D, 0x4C, '5', 0},
    {"Numpad6", 0x5E, 0x4D, '6', 0},
    {"NumpadAdd", 0x57, 0x4E, '+', '+'},
    {"Numpad1", 0x59, 0x4F, '1', 0},
    {"Numpad2", 0x5A, 0x50, '2', 0},
    {"Numpad3", 0x5B, 0x51, '3', 0},
    {"Numpad0", 0x62, 0x52, '0', 0},
    {"NumpadDecimal", 0x63, 0x53, '.', 0},
    {"IntlBackslash", 0x64, 0x56, '\\', '|'},
    {"F11", 0x44, 0x85, 0, 0},
    {"F12", 0x45, 0x86, 0, 0},
    // The grey keys of the enhanced keyboard, as the standard keyboard read gives them.
    {"NumpadEnter", 0x58, 0x1C, 0x0D, 0x0D},
    {"NumpadDivide", 0x54, 0x35, '/', '/'},
    {"Home", 0x4A, 0x47, 0, 0},
    {"ArrowUp", 0x52, 0x48, 0, 0},
    {"PageUp", 0x4B, 0x49, 0, 0},
    {"ArrowLeft", 0x50, 0x4B, 0, 0},
    {"ArrowRight", 0x4F, 0x4D, 0, 0},
    {"End", 0x4D, 0x4F, 0, 0},
    {"ArrowDown", 0x51, 0x50, 0, 0},
    {"PageDown", 0x4E, 0x51, 0, 0},
    {"Insert", 0x49, 0x52, 0, 0},
    {"Delete", 0x4C, 0x53, 0, 0},
};

// Lower case is enough, because the caller passes the unshifted column, where letters are lower
// case.
bool is_letter(char c) {
    return c >= 'a' && c <= 'z';
}

// Alt wins over Control, and both win over Shift; the scan code stays the same throughout. KeyA
// gives 0x1E61 plain, 0x1E41 with Shift, 0x1E01 with Control and 0x1E00 with Alt.
uint16_t word_of(const PcKey& key, KeyModifiers modifiers) {
    char character = modifiers.shift ? key.shifted : key.character;
    if (modifiers.alt) {
        character = 0;
    } else if (modifiers.control) {
        // The low five bits of a letter are its control code: 'c' is 0x63, which gives 0x03. Other
        // keys get character 0.
        character = is_letter(key.character) ? static_cast<char>(key.character & 0x1F) : 0;
    }
    // The cast to unsigned char keeps a negative char from sign-extending over the scan code.
    return static_cast<uint16_t>(key.scan_code << 8 | static_cast<unsigned char>(character));
}

// The pointer leads into the constant table, so it stays valid for the whole run; null means no
// row matched.
template <typename Match> const PcKey* find_key(Match match) {
    for (const PcKey& key : KEYS) {
        if (match(key)) {
            return &key;
        }
    }
    return nullptr;
}

// Matches either column, so both 'a' and 'A' find KeyA. Zero must not be passed in: it would match
// Tab, whose shifted character is 0.
const PcKey* find_by_character(unsigned char byte) {
    return find_key([byte](const PcKey& key) {
        return static_cast<unsigned char>(key.character) == byte ||
               static_cast<unsigned char>(key.shifted) == byte;
    });
}

std::optional<uint16_t> word_if_found(const PcKey* key, KeyModifiers modifiers) {
    if (key == nullptr) {
        return std::nullopt;
    }
    return word_of(*key, modifiers);
}
} // namespace

std::span<const PcKey> pc_keys() {
    return KEYS;
}

// The usage is compared at full width, so a value above 0xFF matches no row instead of wrapping
// onto one.
std::optional<uint16_t> bios_key_for_usb_usage(unsigned usage, KeyModifiers modifiers) {
    return word_if_found(find_key([usage](const PcKey& key) { return key.usb_usage == usage; }),
                         modifiers);
}

std::optional<uint16_t> bios_key_for_code(std::string_view code, KeyModifiers modifiers) {
    return word_if_found(find_key([code](const PcKey& key) { return key.code == code; }),
                         modifiers);
}

// The order of the tests matters, since several control bytes belong both to a key of their own
// and to Ctrl with a letter.
uint16_t bios_key_for_character(unsigned char byte) {
    // Without this test a line feed (0x0A) would come out as Ctrl+J, 0x240A.
    if (byte == '\n') {
        return BIOS_KEY_ENTER;
    }
    if (byte == 0x7F) {
        // Dereferenced unchecked, so the table must keep a row named Backspace; the result is
        // 0x0E08.
        return *bios_key_for_code("Backspace");
    }
    if (byte == 0) {
        return 0x0300; // Ctrl+2 (Ctrl+@), the one key that types a zero character
    }
    if (const PcKey* key = find_by_character(byte)) {
        return static_cast<uint16_t>(key->scan_code << 8 | byte);
    }
    // Byte 0x03 becomes 'a' + 2, which is 'c', and so 0x2E03. The pointer needs no null check as
    // long as the table has a row for each letter from a to z.
    if (byte >= 0x01 && byte <= 0x1A) {
        const PcKey* letter = find_by_character(static_cast<unsigned char>('a' + byte - 1));
        return static_cast<uint16_t>(letter->scan_code << 8 | byte);
    }
    // Bytes 0x1C to 0x1F and those from 0x80 up end here, with a high byte of 0.
    return byte;
}
