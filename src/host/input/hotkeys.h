#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "host/input/keys.h"

// The host's own keys, which the show never sees (as an emulator's are): each front end turns
// its key events into these before anything reaches the emulated keyboard.
enum class Hotkey {
    pause,          // Alt+Pause, Ctrl+P: pause and resume
    step,           // Alt+Right, '.': one retrace on, while paused
    step_back,      // Alt+Left, ',': one scan-out back, paused
    back_second,    // '[': 70 scan-outs back
    forward_second, // ']': 70 scan-outs on
    to_start,       // Alt+Home: scan-out 0
    previous_scene, // '{': the start of this scene, or of the one before when at its start
    next_scene,     // '}': the start of the next scene
    scene_1,        // Alt+1 to Alt+4: the start of that scene
    scene_2,
    scene_3,
    scene_4,
    slower,     // '<': the next speed down of 1/4, 1/2, 1, 2 and 4 times
    faster,     // '>': the next speed up
    screenshot, // Ctrl+F5
    record,     // Ctrl+Alt+F5, Ctrl+Shift+F5: start and stop recording
    help,       // F1, '?': the list of these keys over the picture
    fullscreen, // Alt+Enter
};

// By the key's USB usage (SDL's scancode) or its position name (a browser's KeyboardEvent.code).
std::optional<Hotkey> hotkey_for_usb_usage(unsigned usage, KeyModifiers modifiers);
std::optional<Hotkey> hotkey_for_code(std::string_view code, KeyModifiers modifiers);
// By a byte a terminal sends: Ctrl+P, '.', ',', '[', ']', '{', '}', '<', '>', '?'.
std::optional<Hotkey> hotkey_for_character(unsigned char byte);

// What the key list says: the keys and what they do, in the order shown.
struct HotkeyHelp {
    Hotkey hotkey;
    std::string_view keys;
    std::string_view meaning;
};
std::span<const HotkeyHelp> hotkey_help();
