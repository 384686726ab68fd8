// The whole show in one process: how a run ends with a key struck at its moments, and a second
// run after the start-up state is restored (as a looping host or a benchmark plays it) giving the
// first run's scan-outs, both the recorded ones.
#include <cinttypes>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "driver/show.h"
#include "driver/start_up_state.h"
#include "host/core/show_length.h"
#include "host/hashing/frame_hash.h"
#include "host/input/keys.h"
#include "platform/pc.h"
#include "support/test_pc.h"

namespace {

std::vector<std::string> recorded_hashes() {
    std::vector<std::string> lines;
    std::ifstream in(std::string(TRAILS_SOURCE_DIR) + "/tests/data/hashes-nokey.txt");
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// One run on a fresh PC on the virtual clock, as the program start-up makes it.
std::vector<std::string> run_show() {
    auto machine = make_pc(standard_card());
    std::vector<std::string> lines;
    machine->card().add_scan_out_sink([&lines](const ScanOut& picture) {
        char line[64];
        std::snprintf(line, sizeof line, "%" PRId64 " %016" PRIx64, picture.index,
                      frame_hash(picture));
        lines.emplace_back(line);
    });
    MachineScope scope(*machine);
    restore_start_up_state();
    EXPECT_EQ(show::main(), 0);
    return lines;
}

void expect_recorded(const std::vector<std::string>& actual,
                     const std::vector<std::string>& expected, const char* run) {
    ASSERT_EQ(actual.size(), expected.size()) << run;
    for (size_t i = 0; i < expected.size(); ++i) {
        ASSERT_EQ(actual[i], expected[i]) << run << ": first differing scan-out, line " << i + 1;
    }
}

TEST(ShowInOneProcess, ASecondRunPlaysTheRecordedFramesAgain) {
    const std::vector<std::string> expected = recorded_hashes();
    ASSERT_EQ(expected.size(), static_cast<size_t>(SHOW_SCAN_OUTS));
    expect_recorded(run_show(), expected, "first run");
    expect_recorded(run_show(), expected, "second run");
}

struct RunCase {
    const char* name;
    int64_t key_at; // -2: no key; -1: waiting from the start; else the retrace it is struck at
    int64_t scan_outs;
};

void PrintTo(const RunCase& c, std::ostream* out) {
    *out << c.name;
}

class ShowRun : public ::testing::TestWithParam<RunCase> {};

TEST_P(ShowRun, EndsInTextModeAfterItsScanOutsWithTheKeyLeftUnread) {
    const RunCase& c = GetParam();
    TestPc pc;
    if (c.key_at == -1) {
        pc.machine->keyboard().strike(BIOS_KEY_SPACE);
    } else if (c.key_at >= 0) {
        pc.machine->strike_key_at_retrace(c.key_at, BIOS_KEY_SPACE);
    }
    int64_t pictures = 0;
    pc.machine->card().add_scan_out_sink([&pictures](const ScanOut&) { ++pictures; });
    EXPECT_EQ(show::main(), 0);
    EXPECT_EQ(pictures, c.scan_outs);
    EXPECT_EQ(pc.machine->card().graphics_mode(), nullptr);
    EXPECT_EQ(pc.machine->keyboard().count(), c.key_at == -2 ? 0u : 1u);
}

// Without a key: 70 hold retraces, 100 + 550 + 2000 frames, and the picture shown once more as
// the display leaves the mode. A key during the 69th hold wait ends the hold at its next check;
// one during the 70th does not shorten it. Each later loop then waits once and draws nothing.
INSTANTIATE_TEST_SUITE_P(Keys, ShowRun,
                         ::testing::Values(RunCase{"NoKey", -2, SHOW_SCAN_OUTS},
                                           RunCase{"KeyFromTheStart", -1, 4},
                                           RunCase{"KeyInThe69thHoldWait", 68, 73},
                                           RunCase{"KeyInTheLastHoldWait", 69, 74},
                                           RunCase{"KeyInTheFountain", 300, 303}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
