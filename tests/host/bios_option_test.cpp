#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/core/exit_status.h"
#include "host/core/features.h"
#include "host/core/host_error.h"
#include "host/options/options.h"
#include "platform/card_profile.h"

namespace {
// Nullopt when the show would run; otherwise the status the program would end with.
std::optional<int> parse(std::vector<std::string> words, Options& options) {
    // Headless, as a build without the window can run it too.
    words.insert(words.begin(), {"trails", "--headless"});
    std::vector<char*> argv;
    for (std::string& w : words) {
        argv.push_back(w.data());
    }
    try {
        if (parse_options(static_cast<int>(argv.size()), argv.data(), options)) {
            return std::nullopt;
        }
        return 0;
    } catch (const HostError& failure) {
        return failure.status;
    }
}

// A ROM is chosen as any BIOS is; a build without the ROM BIOSes then refuses it (69).
const std::optional<int> ROM_RUNS =
    BUILT_WITH_ROM_BIOS ? std::nullopt : std::optional<int>(EXIT_NO_SERVICE);

TEST(BiosOption, ChoosesTheVideoBios) {
    struct Case {
        std::vector<std::string> words;
        std::optional<int> status;
        const char* bios;
    };
    const Case cases[] = {
        {{}, std::nullopt, "native"},
        {{"--bios", "vgabios"}, ROM_RUNS, "vgabios"},
        {{"--bios", "seabios", "--card", "standard"}, ROM_RUNS, "seabios"},
        {{"--bios", "native"}, std::nullopt, "native"},
        {{"--bios", "cirrus"}, EXIT_USAGE, nullptr},
        {{"--bios"}, EXIT_USAGE, nullptr},
    };
    for (const Case& c : cases) {
        Options options;
        EXPECT_EQ(parse(c.words, options), c.status) << testing::PrintToString(c.words);
        if (c.bios != nullptr) {
            EXPECT_EQ(options.bios, c.bios);
        }
    }
}
TEST(BiosOption, EveryCardButTheStandardOneNeedsTheNativeBios) {
    for (const std::string& card : card_profile_names()) {
        for (const char* bios : {"vgabios", "seabios"}) {
            Options options;
            const std::optional<int> expected =
                card == "standard" ? ROM_RUNS : std::optional<int>(EXIT_USAGE);
            EXPECT_EQ(parse({"--card", card, "--bios", bios}, options), expected) << card;
        }
        Options options;
        EXPECT_EQ(parse({"--card", card, "--bios", "native"}, options), std::nullopt) << card;
    }
}
} // namespace
