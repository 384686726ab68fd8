#include "host/input/hotkeys.h"

namespace {
enum class Held { no, yes, either };

struct HotkeyBinding {
    uint8_t usb_usage;
    std::string_view code;
    Held shift;
    Held control;
    Held alt;
    Hotkey hotkey;
};

constexpr HotkeyBinding BINDINGS[] = {
    {0x48, "Pause", Held::either, Held::no, Held::yes, Hotkey::pause},
    {0x13, "KeyP", Held::either, Held::yes, Held::no, Hotkey::pause},
    {0x4F, "ArrowRight", Held::either, Held::no, Held::yes, Hotkey::step},
    {0x37, "Period", Held::no, Held::no, Held::no, Hotkey::step},
    {0x3E, "F5", Held::no, Held::yes, Held::no, Hotkey::screenshot},
    {0x3E, "F5", Held::either, Held::yes, Held::yes, Hotkey::record},
    // An X server takes Ctrl+Alt+F5 for itself (to switch to the fifth console), so the
    // recording key comes with Shift too.
    {0x3E, "F5", Held::yes, Held::yes, Held::no, Hotkey::record},
    {0x3A, "F1", Held::either, Held::no, Held::no, Hotkey::help},
    {0x38, "Slash", Held::yes, Held::no, Held::no, Hotkey::help},
    {0x28, "Enter", Held::either, Held::no, Held::yes, Hotkey::fullscreen},
    {0x58, "NumpadEnter", Held::either, Held::no, Held::yes, Hotkey::fullscreen},
};

constexpr HotkeyHelp HELP[] = {
    {Hotkey::pause, "Alt+Pause, Ctrl+P", "pause / resume"},
    {Hotkey::step, "Alt+Right, .", "one scan-out on, while paused"},
    {Hotkey::screenshot, "Ctrl+F5", "picture to trails-NNNNN.png"},
    {Hotkey::record, "Ctrl+Shift/Alt+F5", "record to trails-NNNNN.mp4 / stop"},
    {Hotkey::fullscreen, "Alt+Enter", "fullscreen / window"},
    {Hotkey::help, "F1, ?", "this list / hide it"},
};

bool matches(Held wanted, bool held) {
    return wanted == Held::either || (wanted == Held::yes) == held;
}

bool matches(const HotkeyBinding& binding, KeyModifiers modifiers) {
    return matches(binding.shift, modifiers.shift) && matches(binding.control, modifiers.control) &&
           matches(binding.alt, modifiers.alt);
}
} // namespace

std::optional<Hotkey> hotkey_for_usb_usage(unsigned usage, KeyModifiers modifiers) {
    for (const HotkeyBinding& binding : BINDINGS) {
        if (binding.usb_usage == usage && matches(binding, modifiers)) {
            return binding.hotkey;
        }
    }
    return std::nullopt;
}

std::optional<Hotkey> hotkey_for_code(std::string_view code, KeyModifiers modifiers) {
    for (const HotkeyBinding& binding : BINDINGS) {
        if (binding.code == code && matches(binding, modifiers)) {
            return binding.hotkey;
        }
    }
    return std::nullopt;
}

std::optional<Hotkey> hotkey_for_character(unsigned char byte) {
    switch (byte) {
    case 0x10: // Ctrl+P
        return Hotkey::pause;
    case '.':
        return Hotkey::step;
    case '?':
        return Hotkey::help;
    default:
        return std::nullopt;
    }
}

std::span<const HotkeyHelp> hotkey_help() {
    return HELP;
}
