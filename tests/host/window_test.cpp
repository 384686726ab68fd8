// The window, once for real on an X server of its own (Xvfb): it shows the show, and a key
// typed into it ends the show.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

#include "media_files.h"
#include "trails_process.h"

namespace {
TEST(Window, ShowsTheShowAndEndsOnAKey) {
    for (const char* tool : {"xvfb-run", "xdotool", "import"}) {
        if (!have_program(tool)) {
            GTEST_SKIP() << tool << " is not installed";
        }
    }
    ScratchDirectory scratch;
    // SDL would fall back to an invisible window without a display: x11 or nothing.
    {
        std::ofstream script(scratch / "window.sh");
        script << "cd '" << scratch.path() << "'\n"
               << "export SDL_VIDEODRIVER=x11\n"
               << "('" << TRAILS_EXECUTABLE << "' --window 640x480 2> errors; echo $? > status) &\n"
               << "window=$(xdotool search --sync --onlyvisible --name '^trails$' | head -1)\n"
               << "sleep 2\n"
               << "import -window root screen.png\n"
               << "xdotool windowfocus --sync \"$window\" key space\n"
               << "wait\n";
    }
    const auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(run_shell("timeout 60 xvfb-run -a -s '-screen 0 1280x1024x24' sh '" +
                        scratch / "window.sh" + "' >/dev/null 2>&1"),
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
} // namespace
