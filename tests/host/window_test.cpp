// The window, for real on an X server of its own (Xvfb): it shows the show, a key typed into
// it ends the show, and with --vsync the display's refresh paces it.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

#include "media_files.h"
#include "trails_process.h"
#include "x_display.h"

namespace {
TEST(Window, ShowsTheShowAndEndsOnAKey) {
    std::string missing;
    if (!have_tools({"xvfb-run", "xdotool", "import"}, missing)) {
        GTEST_SKIP() << missing << " is not installed";
    }
    ScratchDirectory scratch;
    const auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(run_with_display(
                  scratch,
                  "(\"$TRAILS\" --window 640x480 2> errors; echo $? > status) &\n"
                  "window=$(xdotool search --sync --onlyvisible --name '^trails$' | head -1)\n"
                  "sleep 2\n"
                  "import -window root screen.png\n"
                  "xdotool windowfocus --sync \"$window\" key space\n"
                  "wait\n"),
              0);
    // The whole show takes 39 seconds; the key ended it long before.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
    EXPECT_EQ(read_file(scratch / "status"), "0\n");
    EXPECT_EQ(read_file(scratch / "errors"), "");
    const auto screen = read_png(scratch / "screen.png");
    ASSERT_TRUE(screen);
    int lit = 0;
    for (const uint32_t pixel : screen->pixels) {
        lit += pixel != 0;
    }
    EXPECT_GT(lit, 1000);
}

// Xvfb refreshes at about 63 Hz: with --vsync the scan-outs come that often, not every 14.27 ms.
TEST(Window, VsyncFollowsTheDisplayRefresh) {
    std::string missing;
    if (!have_tools({"xvfb-run"}, missing)) {
        GTEST_SKIP() << missing << " is not installed";
    }
    ScratchDirectory scratch;
    ASSERT_EQ(run_with_display(scratch, "exec \"$TRAILS\" --vsync --window 320x240 --key-at 140 "
                                        "--timing-log times.txt\n"),
              0);
    std::ifstream times(scratch / "times.txt");
    std::vector<long long> at;
    long long index = 0;
    long long nanoseconds = 0;
    while (times >> index >> nanoseconds) {
        at.push_back(nanoseconds);
    }
    ASSERT_GT(at.size(), 100u);
    const double mean_ms =
        static_cast<double>(at[at.size() - 2] - at[10]) / static_cast<double>(at.size() - 12) / 1e6;
    EXPECT_GT(mean_ms, 14.268 + 0.5);
}
} // namespace
