// The wall-clock pacing without a display (--headless --real-time, as in a window or the
// terminal): retraces come at 70.086 Hz of the wall clock on an absolute schedule, and the show
// makes the pictures of the virtual clock, in the same order. Where it takes longer than a
// retrace for a frame, a picture is shown once more (before the first frame: the cleared
// screen), as on a PC of its own.
#include <gtest/gtest.h>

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

TEST(RealTime, PacesByTheWallClockWithTheHeadlessPicturesInOrder) {
    ScratchDirectory scratch;
    const Finished run = run_trails(scratch, {"--headless", "--real-time", "--timing-log",
                                              "times.txt", "--frame-hashes", "paced.txt"});
    ASSERT_EQ(run.status, 0) << run.err;

    std::ifstream times(scratch / "times.txt");
    std::vector<long long> at;
    long long index = 0;
    long long nanoseconds = 0;
    while (times >> index >> nanoseconds) {
        at.push_back(nanoseconds);
    }
    // The last scan-out comes with the switch to text mode, not with a retrace.
    ASSERT_GT(at.size(), 2700u);
    const size_t last_retrace = at.size() - 2;
    const double mean_ms = static_cast<double>(at[last_retrace] - at[10]) /
                           static_cast<double>(last_retrace - 10) / 1e6;
    // A late wake-up delays one scan-out, never the schedule: the mean is the card's period.
    EXPECT_NEAR(mean_ms, RETRACE_PERIOD_MS, 0.1);

    // The headless run's pictures (those of the virtual clock, kept as the reference), and
    // the paced run's, without the cleared screen before the first frame and without repeats.
    const std::vector<uint64_t> headless = without_repeats(
        read_frame_hashes(std::string(TRAILS_SOURCE_DIR) + "/tests/data/hashes-nokey.txt"));
    std::vector<uint64_t> paced = read_frame_hashes(scratch / "paced.txt");
    const uint64_t blank = picture_hash(std::vector<uint32_t>(320 * 200, 0));
    size_t leading_blanks = 0;
    while (leading_blanks < paced.size() && paced[leading_blanks] == blank) {
        ++leading_blanks;
    }
    paced.erase(paced.begin(), paced.begin() + static_cast<std::ptrdiff_t>(leading_blanks));
    ASSERT_EQ(headless.size(), 2651u);
    EXPECT_TRUE(without_repeats(paced) == headless)
        << "the paced run's pictures differ from the headless run's";
}
} // namespace
