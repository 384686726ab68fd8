// The host's keys: the same key with the same modifiers is the same hotkey whether a window
// (USB usage) or a page (position name) reports it, and keys the show should see are none.
#include <gtest/gtest.h>

#include <map>

#include "host/input/hotkeys.h"

namespace {
// One key press told in two ways: `usb_usage` and `code` must mean the same physical key. An empty
// `hotkey` means the press is left to the show.
struct HotkeyCase {
    const char* name;
    unsigned usb_usage;
    const char* code;
    KeyModifiers modifiers;
    std::optional<Hotkey> hotkey;
};

class HotkeyLookup : public testing::TestWithParam<HotkeyCase> {};

// Both lookups are held to the same expected value, so an entry added to or changed in just one of
// them fails here.
TEST_P(HotkeyLookup, IsTheSameByUsageAndByCode) {
    const HotkeyCase& key = GetParam();
    EXPECT_EQ(hotkey_for_usb_usage(key.usb_usage, key.modifiers), key.hotkey);
    EXPECT_EQ(hotkey_for_code(key.code, key.modifiers), key.hotkey);
}

// The fields are filled by position, in the order shift, ctrl, alt; reordering them in
// `KeyModifiers` would still compile but change what these constants mean.
constexpr KeyModifiers NONE{};
constexpr KeyModifiers SHIFT{true, false, false};
constexpr KeyModifiers CTRL{false, true, false};
constexpr KeyModifiers ALT{false, false, true};
constexpr KeyModifiers CTRL_ALT{false, true, true};
constexpr KeyModifiers CTRL_SHIFT{true, true, false};

// Modifiers must match exactly, not merely be present: Ctrl+P pauses but Ctrl+Alt+P is no hotkey,
// and F5 takes a screenshot with Ctrl, records once Alt or Shift is added, and does nothing for
// the host alone. Shift also picks between two hotkeys on one key, as the bracket keys show: a
// second without it, a scene with it. When adding a hotkey, add its plain key to the second group
// too if the show should still get that. The names become test names, so they must be unique and
// hold no spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(
    Hotkeys, HotkeyLookup,
    testing::Values(HotkeyCase{"AltPause", 0x48, "Pause", ALT, Hotkey::pause},
                    HotkeyCase{"CtrlP", 0x13, "KeyP", CTRL, Hotkey::pause},
                    HotkeyCase{"AltRight", 0x4F, "ArrowRight", ALT, Hotkey::step},
                    HotkeyCase{"Period", 0x37, "Period", NONE, Hotkey::step},
                    HotkeyCase{"CtrlF5", 0x3E, "F5", CTRL, Hotkey::screenshot},
                    HotkeyCase{"CtrlAltF5", 0x3E, "F5", CTRL_ALT, Hotkey::record},
                    HotkeyCase{"CtrlShiftF5", 0x3E, "F5", CTRL_SHIFT, Hotkey::record},
                    HotkeyCase{"F1", 0x3A, "F1", NONE, Hotkey::help},
                    HotkeyCase{"QuestionMark", 0x38, "Slash", SHIFT, Hotkey::help},
                    HotkeyCase{"AltEnter", 0x28, "Enter", ALT, Hotkey::fullscreen},
                    HotkeyCase{"AltKeypadEnter", 0x58, "NumpadEnter", ALT, Hotkey::fullscreen},
                    HotkeyCase{"AltLeft", 0x50, "ArrowLeft", ALT, Hotkey::step_back},
                    HotkeyCase{"Comma", 0x36, "Comma", NONE, Hotkey::step_back},
                    HotkeyCase{"LeftBracket", 0x2F, "BracketLeft", NONE, Hotkey::back_second},
                    HotkeyCase{"RightBracket", 0x30, "BracketRight", NONE, Hotkey::forward_second},
                    HotkeyCase{"LeftBrace", 0x2F, "BracketLeft", SHIFT, Hotkey::previous_scene},
                    HotkeyCase{"RightBrace", 0x30, "BracketRight", SHIFT, Hotkey::next_scene},
                    HotkeyCase{"AltHome", 0x4A, "Home", ALT, Hotkey::to_start},
                    HotkeyCase{"Alt1", 0x1E, "Digit1", ALT, Hotkey::scene_1},
                    HotkeyCase{"Alt4", 0x21, "Digit4", ALT, Hotkey::scene_4},
                    HotkeyCase{"LessThan", 0x36, "Comma", SHIFT, Hotkey::slower},
                    HotkeyCase{"GreaterThan", 0x37, "Period", SHIFT, Hotkey::faster},
                    // Keys for the show.
                    HotkeyCase{"PlainP", 0x13, "KeyP", NONE, std::nullopt},
                    HotkeyCase{"CtrlAltP", 0x13, "KeyP", CTRL_ALT, std::nullopt},
                    HotkeyCase{"Left", 0x50, "ArrowLeft", NONE, std::nullopt},
                    HotkeyCase{"Home", 0x4A, "Home", NONE, std::nullopt},
                    HotkeyCase{"Digit1", 0x1E, "Digit1", NONE, std::nullopt},
                    HotkeyCase{"Right", 0x4F, "ArrowRight", NONE, std::nullopt},
                    HotkeyCase{"Slash", 0x38, "Slash", NONE, std::nullopt},
                    HotkeyCase{"F5", 0x3E, "F5", NONE, std::nullopt},
                    HotkeyCase{"Enter", 0x28, "Enter", NONE, std::nullopt},
                    HotkeyCase{"Space", 0x2C, "Space", NONE, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// A terminal sends characters rather than keys and modifiers, so Shift is already part of the
// byte: '[' and '{' arrive as different values and need no modifier argument.
TEST(Hotkeys, ATerminalHasItsCharactersAndNothingElse) {
    // 0x10 is what a terminal sends for Ctrl+P: the letter's code 0x50 with only its low five bits
    // kept. Hotkeys that need Alt or a function key have no entry here.
    const std::map<int, Hotkey> expected = {
        {0x10, Hotkey::pause},      {'.', Hotkey::step},           {',', Hotkey::step_back},
        {'[', Hotkey::back_second}, {']', Hotkey::forward_second}, {'{', Hotkey::previous_scene},
        {'}', Hotkey::next_scene},  {'<', Hotkey::slower},         {'>', Hotkey::faster},
        {'?', Hotkey::help},
    };
    // Goes through every byte value, so a character that becomes a hotkey by mistake is caught as
    // well as a missing one. The counter is an int because an unsigned char would wrap from 255 to
    // 0 and never end the loop.
    for (int byte = 0; byte < 256; ++byte) {
        const auto hotkey = hotkey_for_character(static_cast<unsigned char>(byte));
        const auto wanted = expected.find(byte);
        if (wanted == expected.end()) {
            // The byte is printed as a number, since many of these values have no visible
            // character.
            EXPECT_EQ(hotkey, std::nullopt) << byte;
        } else {
            EXPECT_EQ(hotkey, wanted->second) << byte;
        }
    }
}
} // namespace
