// The wall-clock pacing without a display (--headless --real-time): retraces come at 70.086 Hz
// of the wall clock on an absolute schedule, and the pictures are those of the virtual clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "media_files.h"
#include "trails_process.h"

namespace {
constexpr double RETRACE_PERIOD_MS = 800.0 * 449.0 / 25'175'000.0 * 1000.0;

std::vector<uint64_t> without_repeats(const std::vector<uint64_t>& pictures) {
    std::vector<uint64_t> kept;
    for (const uint64_t picture : pictures) {
        if (kept.empty() || kept.back() != picture) {
            kept.push_back(picture);
        }
    }
    return kept;
}

TEST(RealTime, PacesByTheWallClockWithTheSamePictures) {
    ScratchDirectory scratch;
    const Finished paced =
        run_trails(scratch, {"--headless", "--real-time", "--key-at", "140", "--timing-log",
                             "times.txt", "--frame-hashes", "paced.txt"});
    ASSERT_EQ(paced.status, 0) << paced.err;
    const Finished virtual_run =
        run_trails(scratch, {"--headless", "--key-at", "140", "--frame-hashes", "virtual.txt"});
    ASSERT_EQ(virtual_run.status, 0) << virtual_run.err;

    std::ifstream times(scratch / "times.txt");
    std::vector<long long> at;
    long long index = 0;
    long long nanoseconds = 0;
    while (times >> index >> nanoseconds) {
        at.push_back(nanoseconds);
    }
    // The last scan-out comes with the switch to text mode, not with a retrace.
    ASSERT_GT(at.size(), 130u);
    const size_t last_retrace = at.size() - 2;
    const double mean_ms = static_cast<double>(at[last_retrace] - at[10]) /
                           static_cast<double>(last_retrace - 10) / 1e6;
    // A late wake-up delays one scan-out, never the schedule: the mean is the card's period.
    EXPECT_NEAR(mean_ms, RETRACE_PERIOD_MS, 0.1);

    // A retrace the show was not ready for (the cleared screen at the start, or a busy host, as
    // under the sanitizers) shows a picture once more; otherwise the pictures and their order
    // are the same. The key comes at the card's retrace 140, so the paced show, which spent
    // some of those retraces on repeats, stops earlier.
    std::vector<uint64_t> paced_pictures = read_frame_hashes(scratch / "paced.txt");
    const std::vector<uint64_t> virtual_pictures =
        without_repeats(read_frame_hashes(scratch / "virtual.txt"));
    ASSERT_FALSE(virtual_pictures.empty());
    while (!paced_pictures.empty() && paced_pictures.front() != virtual_pictures.front()) {
        paced_pictures.erase(paced_pictures.begin());
    }
    const std::vector<uint64_t> shown = without_repeats(paced_pictures);
    ASSERT_LE(shown.size(), virtual_pictures.size());
    EXPECT_GE(shown.size(), 10u);
    EXPECT_TRUE(std::equal(shown.begin(), shown.end(), virtual_pictures.begin()));
}
} // namespace
