// The show played twice in one process, as a looping host or a benchmark plays it: after the
// start-up state is restored, the second run's scan-outs are the first run's, and both are the
// recorded ones.
#include <cinttypes>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "driver/show.h"
#include "driver/start_up_state.h"
#include "host/frame_hash.h"
#include "host/show_length.h"
#include "platform/pc.h"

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
    auto machine = make_pc(standard_card(), ClockKind::virtual_time);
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

} // namespace
