#include "platform/card_profile.h"

#include <algorithm>

const ModeDescription* CardProfile::find_mode(uint16_t number) const {
    const auto it = std::find_if(modes.begin(), modes.end(),
                                 [number](const ModeDescription& m) { return m.number == number; });
    return it == modes.end() ? nullptr : &*it;
}

CardProfile standard_card() {
    CardProfile card;
    card.name = "standard";
    card.description = "VBE 2.0, 4 MB, 64 KB window granularity, linear frame buffer at E0000000h";
    card.modes = {
        {0x100, 640, 400, 8},  {0x101, 640, 480, 8},  {0x103, 800, 600, 8},  {0x10D, 320, 200, 15},
        {0x10E, 320, 200, 16}, {0x10F, 320, 200, 32}, {0x110, 640, 480, 15}, {0x111, 640, 480, 16},
        {0x112, 640, 480, 32}, {0x113, 800, 600, 15}, {0x114, 800, 600, 16}, {0x115, 800, 600, 32},
        {0x153, 320, 200, 8},
    };
    return card;
}

namespace {
const std::vector<CardProfile>& all_profiles() {
    static const std::vector<CardProfile> profiles = [] {
        std::vector<CardProfile> list;
        list.push_back(standard_card());
        return list;
    }();
    return profiles;
}
} // namespace

const CardProfile* find_card_profile(std::string_view name) {
    for (const CardProfile& profile : all_profiles()) {
        if (profile.name == name) {
            return &profile;
        }
    }
    return nullptr;
}

std::vector<std::string> card_profile_names() {
    std::vector<std::string> names;
    for (const CardProfile& profile : all_profiles()) {
        names.push_back(profile.name);
    }
    return names;
}
