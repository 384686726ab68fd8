/*
 * Turns key events from different front ends into the same set of hotkeys, and holds the texts of
 * the key list. Windowed and browser input search one table by key and modifiers, while terminal
 * bytes go through a switch of their own. A key that yields nullopt is not a hotkey. The table,
 * the switch and the help texts are separate, so a changed key has to be changed in each that
 * mentions it.
 */
#include "host/input/hotkeys.h"

namespace {
// What a binding asks of one modifier: `no` demands that it is up, `either` ignores it.
enum class Held { no, yes, either };

struct HotkeyBinding {
    uint8_t usb_usage;
    std::string_view code;
    Held shift;
    Held control;
    Held alt;
    Hotkey hotkey;
};

// Each row names one physical key twice, by USB usage and by position name, and the two must agree
// or the front ends would differ. The lookups take the first match, but no two rows for the same
// key accept the same modifiers, so their order does not matter. Keep it so: F5 with Ctrl alone
// takes a screenshot, and adding Shift or Alt records.
constexpr HotkeyBinding BINDINGS[] = {
    {0x48, "Pause", Held::either, Held::no, Held::yes, Hotkey::pause},
    {0x13, "KeyP", Held::either, Held::yes, Held::no, Hotkey::pause},
    {0x4F, "ArrowRight", Held::either, Held::no, Held::yes, Hotkey::step},
    {0x37, "Period", Held::no, Held::no, Held::no, Hotkey::step},
    {0x50, "ArrowLeft", Held::either, Held::no, Held::yes, Hotkey::step_back},
    {0x36, "Comma", Held::no, Held::no, Held::no, Hotkey::step_back},
    {0x2F, "BracketLeft", Held::no, Held::no, Held::no, Hotkey::back_second},
    {0x30, "BracketRight", Held::no, Held::no, Held::no, Hotkey::forward_second},
    {0x4A, "Home", Held::either, Held::no, Held::yes, Hotkey::to_start},
    {0x2F, "BracketLeft", Held::yes, Held::no, Held::no, Hotkey::previous_scene},
    {0x30, "BracketRight", Held::yes, Held::no, Held::no, Hotkey::next_scene},
    {0x1E, "Digit1", Held::no, Held::no, Held::yes, Hotkey::scene_1},
    {0x1F, "Digit2", Held::no, Held::no, Held::yes, Hotkey::scene_2},
    {0x20, "Digit3", Held::no, Held::no, Held::yes, Hotkey::scene_3},
    {0x21, "Digit4", Held::no, Held::no, Held::yes, Hotkey::scene_4},
    {0x36, "Comma", Held::yes, Held::no, Held::no, Hotkey::slower},
    {0x37, "Period", Held::yes, Held::no, Held::no, Hotkey::faster},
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

// One row can stand for several hotkeys: "[  ]" is filed under back_second but also describes
// forward_second, and scene_1 speaks for all four scenes. The key list looks only at the hotkey
// named here, so offering forward_second alone shows no line.
constexpr HotkeyHelp HELP[] = {
    {Hotkey::pause, "Alt+Pause, Ctrl+P", "pause / resume"},
    {Hotkey::step, "Alt+Right, .", "one scan-out on, while paused"},
    {Hotkey::step_back, "Alt+Left, ,", "one scan-out back, paused"},
    {Hotkey::back_second, "[  ]", "a second back / on"},
    {Hotkey::previous_scene, "{  }", "scene start / next scene"},
    {Hotkey::to_start, "Alt+Home", "the start"},
    {Hotkey::scene_1, "Alt+1 .. Alt+4", "a scene, fractal to flow"},
    {Hotkey::slower, "<  >", "slower / faster, 1/4 to 4x"},
    {Hotkey::screenshot, "Ctrl+F5", "picture to trails-NNNNN.png"},
    {Hotkey::record, "Ctrl+Shift/Alt+F5", "record to trails-NNNNN.mp4 / stop"},
    {Hotkey::fullscreen, "Alt+Enter", "fullscreen / window"},
    {Hotkey::help, "F1, ?", "this list / hide it"},
};

// For `yes` and `no` the state has to be equal, so an extra modifier rules a binding out:
// Ctrl+Alt+P does not pause.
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
        // The table's byte is widened for the comparison, so a usage above 0xFF matches nothing
        // instead of wrapping onto a listed key.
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

// A terminal byte already has Shift or Ctrl worked into it, so no modifiers are passed: '<'
// arrives as itself, and Ctrl+P as 0x10, the low five bits of 'P'. The start, the numbered scenes,
// screenshot, recording and fullscreen cannot be reached this way.
std::optional<Hotkey> hotkey_for_character(unsigned char byte) {
    switch (byte) {
    case 0x10: // Ctrl+P
        return Hotkey::pause;
    case '.':
        return Hotkey::step;
    case ',':
        return Hotkey::step_back;
    case '[':
        return Hotkey::back_second;
    case ']':
        return Hotkey::forward_second;
    case '{':
        return Hotkey::previous_scene;
    case '}':
        return Hotkey::next_scene;
    case '<':
        return Hotkey::slower;
    case '>':
        return Hotkey::faster;
    case '?':
        return Hotkey::help;
    default:
        return std::nullopt;
    }
}

// The span views a constant array with static lifetime, so callers may keep it.
std::span<const HotkeyHelp> hotkey_help() {
    return HELP;
}
