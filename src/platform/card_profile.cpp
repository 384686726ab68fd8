/*
 * Builds a fixed list of emulated video cards and looks them up by name. One function fills in the
 * baseline card, and the other entries are copies of it with a few fields changed, so an edit to
 * the baseline carries over to them. The list is made on first use and is constant from then on,
 * so the pointers and references handed out stay valid until the program's static objects are
 * destroyed.
 */
#include "platform/card_profile.h"

#include <algorithm>

// Linear search in which the first match wins. The pointer leads into `modes`, so it lasts only as
// long as this profile does and its mode list is not changed; an unknown number gives nullptr.
const ModeDescription* CardProfile::find_mode(uint16_t number) const {
    const auto it = std::find_if(modes.begin(), modes.end(),
                                 [number](const ModeDescription& m) { return m.number == number; });
    return it == modes.end() ? nullptr : &*it;
}

CardProfile standard_card() {
    CardProfile card;
    card.name = "standard";
    card.description = "VBE 2.0, 4 MB, 64 KB window granularity, linear frame buffer at E0000000h";
    // Each entry is number, width, height and bits per pixel. Fields of the card not set here keep
    // the defaults of the struct.
    card.modes = {
        {0x100, 640, 400, 8},  {0x101, 640, 480, 8},  {0x103, 800, 600, 8},  {0x10D, 320, 200, 15},
        {0x10E, 320, 200, 16}, {0x10F, 320, 200, 32}, {0x110, 640, 480, 15}, {0x111, 640, 480, 16},
        {0x112, 640, 480, 32}, {0x113, 800, 600, 15}, {0x114, 800, 600, 16}, {0x115, 800, 600, 32},
        {0x153, 320, 200, 8},
    };
    return card;
}

namespace {
CardProfile variant(const char* name, const char* description) {
    CardProfile card = standard_card();
    card.name = name;
    card.description = description;
    return card;
}

// The standard card with its 320 x 200 x 32 mode offered at 24 bits per pixel instead.
CardProfile without_32bpp(const char* name, const char* description) {
    CardProfile card = variant(name, description);
    // Only the depth changes, so the mode keeps its number: `find_mode(0x10F)` on the result gives
    // 320 x 200 at 24 bits.
    for (ModeDescription& mode : card.modes) {
        if (mode.width == 320 && mode.height == 200 && mode.bits_per_pixel == 32) {
            mode.bits_per_pixel = 24;
        }
    }
    return card;
}

const std::vector<CardProfile>& all_profiles() {
    static const std::vector<CardProfile> profiles = [] {
        std::vector<CardProfile> list;
        list.push_back(standard_card());

        // `card` is reused below. Each assignment from `variant` or `without_32bpp` starts again
        // from the standard card, so no change leaks from one entry into the next.
        CardProfile card = variant("banked-4k", "no linear frame buffer, 4 KB window granularity");
        card.linear_buffer_address = 0;
        card.window_granularity_kb = 4;
        list.push_back(card);

        card = variant("lfb-4k", "linear frame buffer and a window of 4 KB granularity");
        card.window_granularity_kb = 4;
        list.push_back(card);

        card = variant("lfb-only",
                       "linear frame buffer; the window cannot move while the buffer is on");
        card.banks_refused_with_linear_buffer = true;
        list.push_back(card);

        card = variant("no-vbe", "a plain VGA: no VBE functions at all");
        card.vbe_present = false;
        list.push_back(card);

        card = variant("bad-signature", "answers 4F00h but leaves the block's signature alone");
        card.writes_signature = false;
        list.push_back(card);

        list.push_back(without_32bpp("no-32bpp", "no 320x200x32 mode (320x200x24 instead)"));

        card = without_32bpp("no-32bpp-mode0",
                             "no 320x200x32 mode, and 4F01h describes mode 0 as a text mode");
        card.answers_mode_zero = true;
        list.push_back(card);

        card = variant("set-fails", "every mode set (4F02h) fails");
        card.set_mode_fails = true;
        list.push_back(card);

        card = variant("odd-granularity", "no linear frame buffer, 3 KB window granularity");
        card.linear_buffer_address = 0;
        // 64 is not a multiple of 3, so a 64 KB step is no whole number of window units on this
        // card.
        card.window_granularity_kb = 3;
        list.push_back(card);
        return list;
    }();
    return profiles;
}
} // namespace

// The name must match exactly, including case.
const CardProfile* find_card_profile(std::string_view name) {
    for (const CardProfile& profile : all_profiles()) {
        if (profile.name == name) {
            return &profile;
        }
    }
    return nullptr;
}

const std::vector<CardProfile>& card_profiles() {
    return all_profiles();
}

std::vector<std::string> card_profile_names() {
    std::vector<std::string> names;
    for (const CardProfile& profile : all_profiles()) {
        names.push_back(profile.name);
    }
    return names;
}
