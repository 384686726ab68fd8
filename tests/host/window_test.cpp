// The window, for real on an X server of its own (Xvfb): it shows the show, a key typed into
// it ends the show, with --vsync the display's refresh paces it, a display that is not there
// or goes away ends the run as it should, and an X error that is no fault of the window does
// not; the window gives Xlib its error handler back as it closes.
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
                  "wait_for_picture root screen.png 1000\n"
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
    // With vsync SDL renders through Mesa, whose worker threads are still running at exit, and
    // LeakSanitizer's tracer now and then crashes on them ("Tracer caught signal 11") and fails
    // the run. The window's own leaks are checked by the runs without vsync.
    ASSERT_EQ(run_with_display(scratch, "export ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}"
                                        "detect_leaks=0\"\n"
                                        "exec \"$TRAILS\" --vsync --window 320x240 --key-at 140 "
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

// Where DISPLAY names no X server: status 69, the display named, and no show that nobody sees.
TEST(Window, NoDisplayIsStatus69) {
    ScratchDirectory scratch;
    const std::string display = ":7391";
    ASSERT_FALSE(file_exists("/tmp/.X11-unix/X7391"));
    const Finished run = run_trails(scratch, {"--frame-hashes", "hashes.txt"},
                                    {"DISPLAY=" + display, "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER="});
    EXPECT_EQ(run.status, 69);
    EXPECT_EQ(run.err,
              "trails: cannot open display " + display + " (try --terminal or --headless)\n");
    EXPECT_TRUE(scratch.names().empty());
}

// The window killed under the show (its X connection closed): the fatal status, one line, and
// no file left half-made.
TEST(Window, LostDisplayIsAFatalError) {
    std::string missing;
    if (!have_tools({"xvfb-run", "xdotool"}, missing)) {
        GTEST_SKIP() << missing << " is not installed";
    }
    ScratchDirectory scratch;
    ASSERT_EQ(run_with_display(
                  scratch,
                  "(timeout -s KILL 30 \"$TRAILS\" --window 320x240 --frame-hashes hashes.txt"
                  " 2> errors;"
                  " echo $? > status) &\n"
                  "window=$(xdotool search --sync --onlyvisible --name '^trails$' | head -1)\n"
                  "wait_for_picture \"$window\" shown.png\n"
                  "xdotool windowkill \"$window\"\n"
                  "rm -f shown.png\n"
                  "wait\n"),
              0);
    EXPECT_EQ(read_file(scratch / "status"), "255\n");
    EXPECT_EQ(read_file(scratch / "errors"),
              "trails: the window's display failed: the connection to the X server was lost\n");
    EXPECT_EQ(scratch.names(), (std::vector<std::string>{"errors", "run.sh", "status"}));
}
// Another client's window that has gone (the source of a drop that never comes) makes the
// window's questions about it fail: that is no fault of the window, and the show goes on.
TEST(Window, AnErrorAboutAnotherClientsGoneWindowIsNoFailure) {
    std::string missing;
    if (!have_tools({"xvfb-run", "xdotool"}, missing)) {
        GTEST_SKIP() << missing << " is not installed";
    }
    ScratchDirectory scratch;
    ASSERT_EQ(run_with_display(
                  scratch,
                  // The frame hashes come through a FIFO as they are written.
                  "mkfifo hashes && cat hashes > hashes.txt &\n"
                  "(\"$TRAILS\" --window 320x240 --frame-hashes hashes 2> errors;"
                  " echo $? > status) &\n"
                  "window=$(xdotool search --sync --onlyvisible --name '^trails$' | head -1)\n"
                  "'" X_DROP_FROM_A_GONE_WINDOW "' \"$window\" > dropped 2>&1\n"
                  // Scan-outs that came after the drop show that the show went on.
                  "seen=$(wc -l < hashes.txt)\n"
                  "for i in $(seq 400); do\n"
                  "  [ \"$(wc -l < hashes.txt)\" -gt $((seen + 10)) ] && break\n"
                  "  sleep 0.05\n"
                  "done\n"
                  "xdotool windowfocus --sync \"$window\" key space\n"
                  "wait\n"),
              0);
    EXPECT_EQ(read_file(scratch / "dropped"), "");
    EXPECT_EQ(read_file(scratch / "status"), "0\n") << read_file(scratch / "errors");
    EXPECT_EQ(read_file(scratch / "errors"), "");
}
// While the window is open X errors are the window's to report; once it has closed, Xlib has
// the handler it had before.
TEST(Window, GivesTheXErrorHandlerBackAsItCloses) {
    std::string missing;
    if (!have_tools({"xvfb-run"}, missing)) {
        GTEST_SKIP() << missing << " is not installed";
    }
    ScratchDirectory scratch;
    ASSERT_EQ(run_with_display(scratch, "'" X_ERROR_HANDLER_GIVEN_BACK "' > said 2>&1\n"
                                        "echo $? > status\n"),
              0);
    EXPECT_EQ(read_file(scratch / "status"), "0\n") << read_file(scratch / "said");
}
// The server scales a picture the window keeps in two parts in turn: each picture of a run whose
// rows change, stay and change back is on the window exactly, and so is the one the window
// draws itself once a layer comes over it.
TEST(Window, TheServerShowsEveryPictureOfARunWhoseRowsChangeInTurn) {
    std::string missing;
    if (!have_tools({"xvfb-run"}, missing)) {
        GTEST_SKIP() << missing << " is not installed";
    }
    ScratchDirectory scratch;
    ASSERT_EQ(run_with_display(scratch, "'" X_SERVER_SCALED_PICTURES "' > said 2>&1\n"
                                        "echo $? > status\n"),
              0);
    EXPECT_EQ(read_file(scratch / "status"), "0\n") << read_file(scratch / "said");
}
} // namespace
