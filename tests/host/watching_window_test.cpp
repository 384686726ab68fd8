// Watching in the window, for real on an X server of its own (Xvfb), driven with xdotool: a
// pause holds the scan-out, a step shows the next one, Ctrl+F5 saves what is shown, a plain
// key still ends the show; a seek starts at its scan-out; the CRT look puts a bright and a
// darker line where each card line is; a recording from the keys fails no more than itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <regex>
#include <sys/stat.h>

#include "host/core/show_length.h"
#include "host/core/show_scenes.h"
#include "host/image/control_bar_layer.h"
#include "host/image/crt_look.h"
#include "host/image/playback_overlay.h"
#include "host/image/window_layout.h"
#include "media_files.h"
#include "trails_process.h"
#include "x_display.h"

namespace {
constexpr int CARD_WIDTH = 320;
constexpr int CARD_HEIGHT = 200;

// "<index> <nanoseconds>" lines of a --timing-log file.
std::vector<std::pair<int64_t, int64_t>> read_timing_log(const std::string& path) {
    std::ifstream file(path);
    std::vector<std::pair<int64_t, int64_t>> entries;
    int64_t index = 0;
    int64_t nanoseconds = 0;
    while (file >> index >> nanoseconds) {
        entries.emplace_back(index, nanoseconds);
    }
    return entries;
}

// The scan-outs of the trails-NNNNN.png files in `scratch`, in order.
std::vector<int64_t> saved_scan_outs(const ScratchDirectory& scratch) {
    static const std::regex name("trails-([0-9]{5})\\.png");
    std::vector<int64_t> found;
    for (const std::string& file : scratch.names()) {
        std::smatch match;
        if (std::regex_match(file, match, name)) {
            found.push_back(std::stoll(match[1]));
        }
    }
    return found;
}

// Scan-outs of a headless run, as --screenshot saves them.
std::vector<Image> headless_scan_outs(std::initializer_list<int64_t> indices) {
    ScratchDirectory scratch;
    std::vector<std::string> arguments{"--headless"};
    for (const int64_t index : indices) {
        arguments.push_back("--screenshot");
        arguments.push_back(std::to_string(index) + ":" + std::to_string(index) + ".png");
    }
    const Finished run = run_trails(scratch, arguments);
    EXPECT_EQ(run.status, 0) << run.err;
    std::vector<Image> pictures;
    for (const int64_t index : indices) {
        pictures.push_back(read_png(scratch / (std::to_string(index) + ".png")).value_or(Image{}));
    }
    return pictures;
}

bool same_picture(const Image& a, const Image& b) {
    return a.width == b.width && a.height == b.height && a.pixels == b.pixels &&
           a.has_physical_aspect == b.has_physical_aspect &&
           a.pixels_per_unit_x == b.pixels_per_unit_x && a.pixels_per_unit_y == b.pixels_per_unit_y;
}

std::string saved_name(int64_t scan_out) {
    char name[32];
    std::snprintf(name, sizeof name, "trails-%05lld.png", static_cast<long long>(scan_out));
    return name;
}

// The card rows the status line leaves alone.
constexpr int ROWS_ABOVE_STATUS_LINE = CARD_HEIGHT - STATUS_LINE_ROWS;

// Window pixels of a 640x480 window that differ from the card's `picture` scaled up as the
// window scales it, above the status line.
int wrong_window_pixels(const Image& shown, const Image& picture) {
    if (shown.width != 640 || shown.height != 480 || picture.width != CARD_WIDTH) {
        return -1;
    }
    int wrong = 0;
    for (int y = 0; y < shown.height && y * CARD_HEIGHT / shown.height < ROWS_ABOVE_STATUS_LINE;
         ++y) {
        const int card_y = y * CARD_HEIGHT / shown.height;
        for (int x = 0; x < shown.width; ++x) {
            wrong += shown.pixels[static_cast<size_t>(y * shown.width + x)] !=
                     picture.pixels[static_cast<size_t>(card_y * CARD_WIDTH +
                                                        x * CARD_WIDTH / shown.width)];
        }
    }
    return wrong;
}

class WatchingWindow : public testing::Test {
  protected:
    void SetUp() override {
        std::string missing;
        if (!have_tools({"xvfb-run", "xdotool", "import"}, missing)) {
            GTEST_SKIP() << missing << " is not installed";
        }
    }
    ScratchDirectory scratch;
};

TEST_F(WatchingWindow, APauseHoldsTheScanOutAStepShowsTheNextAndAKeyStillEndsTheShow) {
    const auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(run_with_display(
                  scratch,
                  "(\"$TRAILS\" --window 640x480 --timing-log times.txt 2> errors;"
                  " echo $? > status) &\n"
                  "window=$(xdotool search --sync --onlyvisible --name '^trails$' | head -1)\n"
                  "wait_for_picture \"$window\" running.png\n"
                  // The keys come in order: what Ctrl+F5 saves is what the pause holds.
                  "xdotool windowfocus --sync \"$window\" key ctrl+p ctrl+F5\n"
                  "wait_for_lines 1 '^trails: saved' errors\n"
                  // The pause is held for two seconds, then a step shows the next scan-out.
                  "sleep 2\n"
                  "import -window \"$window\" held.png\n"
                  "xdotool key period\n"
                  "wait_for_change \"$window\" held.png stepped.png\n"
                  "xdotool key ctrl+F5\n"
                  "wait_for_lines 2 '^trails: saved' errors\n"
                  "xdotool key space\n"
                  "wait\n"),
              0);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(25));
    // The plain key ended the show, though it came while the show was paused.
    EXPECT_EQ(read_file(scratch / "status"), "0\n");

    // Ctrl+F5 saved the scan-out held by the pause, and after one step the next one.
    const std::vector<int64_t> saved = saved_scan_outs(scratch);
    ASSERT_EQ(saved.size(), 2u) << read_file(scratch / "errors");
    const int64_t held = saved[0];
    EXPECT_EQ(saved[1], held + 1);

    // Every scan-out reached the host, one after the other, and none for the two seconds the
    // pause held: the one after the held one came only with the step.
    const auto times = read_timing_log(scratch / "times.txt");
    ASSERT_GT(times.size(), static_cast<size_t>(held + 1));
    for (size_t i = 0; i < times.size(); ++i) {
        ASSERT_EQ(times[i].first, static_cast<int64_t>(i));
    }
    const int64_t held_ns =
        times[static_cast<size_t>(held + 1)].second - times[static_cast<size_t>(held)].second;
    EXPECT_GE(held_ns, 2'000'000'000) << held_ns;
}

// Paused from the start at a seek, the show moves only by steps, in the virtual clock's frames:
// what the window shows and what Ctrl+F5 saves are the headless run's scan-outs.
TEST_F(WatchingWindow, ASeekShowsItsScanOutFirstAndEachStepTheNext) {
    ASSERT_EQ(run_with_display(
                  scratch,
                  "(\"$TRAILS\" --window 640x480 --seek 2000 --start-paused 2> errors;"
                  " echo $? > status) &\n"
                  "window=$(xdotool search --sync --onlyvisible --name '^trails$' | head -1)\n"
                  // A seek shows nothing until it gets to its scan-out, however long that takes.
                  "wait_for_picture \"$window\" first.png\n"
                  "xdotool windowfocus --sync \"$window\" key ctrl+F5\n"
                  "wait_for_lines 1 '^trails: saved' errors\n"
                  // The note of what was saved comes, and the step shows the next scan-out
                  // once the note has gone.
                  "wait_for_change \"$window\" first.png noted.png\n"
                  "xdotool key period\n"
                  "wait_for_change \"$window\" noted.png with_note.png\n"
                  "wait_for_change \"$window\" with_note.png stepped.png\n"
                  "xdotool key ctrl+F5\n"
                  "wait_for_lines 2 '^trails: saved' errors\n"
                  "xdotool key space\n"
                  "wait\n"),
              0);
    EXPECT_EQ(read_file(scratch / "status"), "0\n");
    EXPECT_EQ(saved_scan_outs(scratch), (std::vector<int64_t>{2000, 2001}))
        << read_file(scratch / "errors");
    const std::vector<Image> headless = headless_scan_outs({2000, 2001});
    for (size_t i = 0; i < 2; ++i) {
        const auto saved = read_png(scratch / saved_name(2000 + static_cast<int64_t>(i)));
        ASSERT_TRUE(saved);
        EXPECT_TRUE(same_picture(*saved, headless[i])) << i;
    }
    const auto first = read_png(scratch / "first.png");
    const auto stepped = read_png(scratch / "stepped.png");
    ASSERT_TRUE(first && stepped);
    EXPECT_EQ(wrong_window_pixels(*first, headless[0]), 0);
    EXPECT_EQ(wrong_window_pixels(*stepped, headless[1]), 0);
}

// Whether the X server scales the picture or the window does (as the size allows), every window
// pixel is the card pixel the window's nearest scaler picks, and black around the picture.
TEST_F(WatchingWindow, EverySizeShowsTheCardPixelsTheScalerPicksAndBlackAround) {
    const Image card = headless_scan_outs({2000})[0];
    ASSERT_EQ(card.width, CARD_WIDTH);
    for (const PixelSize size : {PixelSize{960, 720}, PixelSize{1000, 600}, PixelSize{333, 250}}) {
        const std::string name = std::to_string(size.width) + "x" + std::to_string(size.height);
        ScratchDirectory run;
        ASSERT_EQ(run_with_display(
                      run, "(\"$TRAILS\" --window " + name +
                               " --seek 2000 --start-paused 2> errors; echo $? > status) &\n"
                               "window=$(xdotool search --sync --onlyvisible --name '^trails$' | "
                               "head -1)\n"
                               "wait_for_picture \"$window\" shown.png\n"
                               "xdotool windowfocus --sync \"$window\" key space\n"
                               "wait\n"),
                  0)
            << name;
        EXPECT_EQ(read_file(run / "status"), "0\n") << name << read_file(run / "errors");
        const auto shown = read_png(run / "shown.png");
        ASSERT_TRUE(shown) << name;
        ASSERT_EQ(shown->width, size.width);
        ASSERT_EQ(shown->height, size.height);
        const Placement at = place_picture(size, {CARD_WIDTH, CARD_HEIGHT}, {4, 3}, false);
        int wrong = 0;
        for (int y = 0; y < size.height; ++y) {
            const int card_y = (y - at.y) * CARD_HEIGHT / at.height;
            if (y >= at.y && y < at.y + at.height && card_y >= ROWS_ABOVE_STATUS_LINE) {
                continue;
            }
            for (int x = 0; x < size.width; ++x) {
                const bool inside =
                    x >= at.x && x < at.x + at.width && y >= at.y && y < at.y + at.height;
                const uint32_t expected =
                    inside ? card.pixels[static_cast<size_t>(card_y * CARD_WIDTH +
                                                             (x - at.x) * CARD_WIDTH / at.width)]
                           : 0u;
                wrong += shown->pixels[static_cast<size_t>(y * size.width + x)] != expected;
            }
        }
        EXPECT_EQ(wrong, 0) << name;
    }
}

TEST_F(WatchingWindow, TheCrtLookHasABrightAndADarkerLineWhereEachCardLineIs) {
    // 960x800: three window columns per card pixel, two window rows per monitor line.
    ASSERT_EQ(run_with_display(
                  scratch,
                  "(\"$TRAILS\" --window 960x800 --crt --seek 2000 --start-paused 2> errors;"
                  " echo $? > status) &\n"
                  "window=$(xdotool search --sync --onlyvisible --name '^trails$' | head -1)\n"
                  "wait_for_picture \"$window\" shown.png\n"
                  "xdotool windowfocus --sync \"$window\" key space\n"
                  "wait\n"),
              0);
    EXPECT_EQ(read_file(scratch / "status"), "0\n");
    const auto shown = read_png(scratch / "shown.png");
    ASSERT_TRUE(shown);
    ASSERT_EQ(shown->width, 960);
    ASSERT_EQ(shown->height, 800);
    const Image card = headless_scan_outs({2000})[0];
    ASSERT_EQ(card.width, CARD_WIDTH);
    const Picture look = crt_picture(card.pixels.data(), CARD_WIDTH, CARD_HEIGHT, {3, 2});
    int wrong = 0;
    int lit_lines = 0;
    int darker_below = 0;
    for (int card_y = 0; card_y < ROWS_ABOVE_STATUS_LINE; ++card_y) {
        // Window rows 4y and 4y+1 are the bright line, 4y+2 and 4y+3 the darker one.
        int64_t bright = 0;
        int64_t dark = 0;
        for (int row = 0; row < 4; ++row) {
            const int y = card_y * 4 + row;
            for (int x = 0; x < shown->width; ++x) {
                const uint32_t pixel = shown->pixels[static_cast<size_t>(y * shown->width + x)];
                wrong += pixel != look.at(x, y);
                (row < 2 ? bright : dark) +=
                    (pixel >> 16 & 0xFF) + (pixel >> 8 & 0xFF) + (pixel & 0xFF);
            }
        }
        if (bright > 0) {
            ++lit_lines;
            darker_below += dark < bright;
        }
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(lit_lines, 100);
    EXPECT_EQ(darker_below, lit_lines);
}

// The control bar is shown over the picture while the pointer rests on it, through steps, a
// screenshot and a recording: none of them, nor the frame hashes, has any of it.
TEST_F(WatchingWindow, TheControlBarReachesNoRecordingHashOrScreenshot) {
    ASSERT_EQ(run_with_display(
                  scratch,
                  "(\"$TRAILS\" --window 640x480 --seek 2000 --start-paused"
                  " --frame-hashes hashes.txt --record shown.y4m --record-range 2000:2003"
                  " 2> errors; echo $? > status) &\n"
                  "window=$(xdotool search --sync --onlyvisible --name '^trails$' | head -1)\n"
                  "wait_for_picture \"$window\" first.png\n"
                  // On the bar, between its buttons: it stays while the pointer rests there.
                  "xdotool mousemove --window \"$window\" 100 100\n"
                  "xdotool mousemove --window \"$window\" 320 470\n"
                  "wait_for_change \"$window\" first.png bar.png\n"
                  "xdotool windowfocus --sync \"$window\"\n"
                  "for step in 1 2 3; do\n"
                  "  import -window \"$window\" before.png\n"
                  "  xdotool key period\n"
                  "  wait_for_change \"$window\" before.png after.png\n"
                  "done\n"
                  "xdotool key ctrl+F5\n"
                  "wait_for_lines 1 '^trails: saved' errors\n"
                  "xdotool key space\n"
                  "wait\n"),
              0);
    ASSERT_EQ(read_file(scratch / "status"), "0\n") << read_file(scratch / "errors");
    ASSERT_EQ(saved_scan_outs(scratch), (std::vector<int64_t>{2003}))
        << read_file(scratch / "errors");

    // The bar was there: the window's bottom rows are not the picture's.
    const Image headless_first = headless_scan_outs({2000})[0];
    const auto bar = read_png(scratch / "bar.png");
    ASSERT_TRUE(bar);
    ASSERT_EQ(bar->width, 640);
    int bar_pixels = 0;
    for (int y = 450; y < 480; ++y) {
        for (int x = 0; x < 640; ++x) {
            bar_pixels += bar->pixels[static_cast<size_t>(y * 640 + x)] !=
                          headless_first.pixels[static_cast<size_t>(
                              y * CARD_HEIGHT / 480 * CARD_WIDTH + x * CARD_WIDTH / 640)];
        }
    }
    EXPECT_GT(bar_pixels, 5000);

    ScratchDirectory headless;
    const Finished run =
        run_trails(headless, {"--headless", "--record", "shown.y4m", "--record-range", "2000:2003",
                              "--screenshot", "2003:" + saved_name(2003)});
    ASSERT_EQ(run.status, 0) << run.err;
    const auto saved = read_png(scratch / saved_name(2003));
    const auto expected = read_png(headless / saved_name(2003));
    ASSERT_TRUE(saved && expected);
    EXPECT_TRUE(same_picture(*saved, *expected));
    EXPECT_TRUE(read_file(scratch / "shown.y4m") == read_file(headless / "shown.y4m"));
    std::vector<uint64_t> hashes = read_frame_hashes(scratch / "hashes.txt");
    std::vector<uint64_t> golden =
        read_frame_hashes(std::string(TRAILS_SOURCE_DIR) + "/tests/data/hashes-nokey.txt");
    // What came after the key was played on the wall clock, which may repeat pictures.
    ASSERT_GE(hashes.size(), 2004u);
    hashes.resize(2004);
    golden.resize(2004);
    EXPECT_TRUE(hashes == golden);
}

// A click on the scrub bar at the fountain's mark goes back to that scene's first scan-out,
// still paused: the window shows it and Ctrl+F5 saves it as the headless run has it.
TEST_F(WatchingWindow, AClickOnTheFountainsMarkShowsItsFirstScanOut) {
    const ControlBarLayout at = lay_out_control_bar({640, 480});
    const int64_t fountain = SHOW_SCENES[2].first_scan_out;
    const int x = track_column(at, fountain, SHOW_SCAN_OUTS);
    const int y = at.track.y + at.track.height / 2;
    const std::string pointer_at = std::to_string(x) + " " + std::to_string(y);
    const std::string above_bar = "640x" + std::to_string(at.bar.y) + "+0+0";
    const std::string script =
        "(\"$TRAILS\" --window 640x480 --seek 2000 --start-paused 2> errors;"
        " echo $? > status) &\n"
        "window=$(xdotool search --sync --onlyvisible --name '^trails$' | head -1)\n"
        "wait_for_picture \"$window\" first.png\n"
        "xdotool mousemove --window \"$window\" 100 100\n"
        "xdotool mousemove --window \"$window\" " +
        pointer_at +
        "\n"
        "wait_for_change \"$window\" first.png bar.png\n"
        "xdotool click 1\n"
        // The bar shows where the seek goes at once; the picture above it changes once the
        // seek has got there.
        "convert bar.png -crop " +
        above_bar +
        " +repage bar_above.png\n"
        "for i in $(seq 150); do\n"
        "  import -window \"$window\" fountain.png\n"
        "  convert fountain.png -crop " +
        above_bar +
        " +repage fountain_above.png\n"
        "  compare -metric AE bar_above.png fountain_above.png null: 2>/dev/null\n"
        "  [ $? = 1 ] && break\n"
        "  sleep 0.1\n"
        "done\n"
        "xdotool windowfocus --sync \"$window\" key ctrl+F5\n"
        "wait_for_lines 1 '^trails: saved' errors\n"
        "xdotool key space\n"
        "wait\n";
    ASSERT_EQ(run_with_display(scratch, script), 0);
    EXPECT_EQ(read_file(scratch / "status"), "0\n");
    ASSERT_EQ(saved_scan_outs(scratch), (std::vector<int64_t>{fountain}))
        << read_file(scratch / "errors");
    const Image headless = headless_scan_outs({fountain})[0];
    const auto saved = read_png(scratch / saved_name(fountain));
    ASSERT_TRUE(saved);
    EXPECT_TRUE(same_picture(*saved, headless));
    // The window above the bar is the headless picture too.
    const auto shown = read_png(scratch / "fountain.png");
    ASSERT_TRUE(shown);
    ASSERT_EQ(shown->width, 640);
    int wrong = 0;
    for (int wy = 0; wy < at.bar.y; ++wy) {
        for (int wx = 0; wx < 640; ++wx) {
            wrong += shown->pixels[static_cast<size_t>(wy * 640 + wx)] !=
                     headless.pixels[static_cast<size_t>(wy * CARD_HEIGHT / 480 * CARD_WIDTH +
                                                         wx * CARD_WIDTH / 640)];
        }
    }
    EXPECT_EQ(wrong, 0);
}

struct HotkeyRecordingCase {
    const char* name;
    bool failing_ffmpeg;            // or the real one
    std::vector<std::string> extra; // the command line's outputs
    const char* line;               // waited for on standard error before the key ends the show
    int status;
    std::vector<std::string> left; // beside run.sh, errors and status
};

void PrintTo(const HotkeyRecordingCase& c, std::ostream* out) {
    *out << c.name;
}

class HotkeyRecording : public testing::TestWithParam<HotkeyRecordingCase> {
  protected:
    void SetUp() override {
        std::string missing;
        if (!have_tools({"xvfb-run", "xdotool", "ffmpeg"}, missing)) {
            GTEST_SKIP() << missing << " is not installed";
        }
    }
    ScratchDirectory scratch;
};

// The watcher's recording is the watcher's: one that fails is said and goes, and the show and
// the command line's outputs go on; a run that fails keeps it no more than its other files.
TEST_P(HotkeyRecording, FailsNoMoreThanItselfAndIsKeptOnlyByARunThatKeepsItsFiles) {
    const HotkeyRecordingCase& c = GetParam();
    std::string path = "\"$PATH\"";
    if (c.failing_ffmpeg) {
        // It answers -version, and fails at once when asked to encode.
        ::mkdir((scratch / "bin").c_str(), 0755);
        std::ofstream(scratch / "bin/ffmpeg")
            << "#!/bin/sh\n"
            << "case \" $* \" in *\" -version \"*) exit 0 ;; esac\n"
            << "echo 'cannot encode' >&2; exit 1\n";
        ::chmod((scratch / "bin/ffmpeg").c_str(), 0755);
        path = "\"$PWD/bin:$PATH\"";
    }
    std::string outputs;
    for (const std::string& argument : c.extra) {
        outputs += " '" + argument + "'";
    }
    ASSERT_EQ(run_with_display(
                  scratch,
                  "wait_for_line() {\n"
                  "  for i in $(seq 200); do grep -q \"$1\" errors && return 0; sleep 0.05; done\n"
                  "  return 1\n"
                  "}\n"
                  "(PATH=" +
                      path + " \"$TRAILS\" --window 640x480" + outputs +
                      " 2> errors; echo $? > status) &\n"
                      "window=$(xdotool search --sync --onlyvisible --name '^trails$' | head -1)\n"
                      "xdotool windowfocus --sync \"$window\"\n"
                      // A key before the first picture has nothing to record: again until one does.
                      "for i in $(seq 10); do\n"
                      "  xdotool key ctrl+shift+F5\n"
                      "  wait_for_line 'recording trails-' && break\n"
                      "done\n"
                      "wait_for_line '" +
                      c.line +
                      "'\n"
                      "xdotool key space\n"
                      "wait\n"),
              0);
    const std::string errors = read_file(scratch / "errors");
    EXPECT_EQ(read_file(scratch / "status"), std::to_string(c.status) + "\n") << errors;
    EXPECT_NE(errors.find(c.line), std::string::npos) << errors;
    std::vector<std::string> left{"errors", "run.sh", "status"};
    if (c.failing_ffmpeg) {
        left.push_back("bin");
    }
    left.insert(left.end(), c.left.begin(), c.left.end());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(scratch.names(), left) << errors;
}

INSTANTIATE_TEST_SUITE_P(WatchingWindow, HotkeyRecording,
                         testing::Values(HotkeyRecordingCase{"ThatFails",
                                                             true,
                                                             {"--frame-hashes", "hashes.txt"},
                                                             "recording stopped",
                                                             0,
                                                             {"hashes.txt"}},
                                         HotkeyRecordingCase{"InARunThatFails",
                                                             false,
                                                             {"--screenshot", "99999:late.png"},
                                                             "recording trails-",
                                                             73,
                                                             {}}),
                         [](const auto& info) { return std::string(info.param.name); });

// Seeks either way land on the headless run's scan-outs: a step back from 2000 shows 1999, a
// second on from there 2069, and at the show's end, held by the pause, a step back shows 2719
// (saved where --capture-dir says).
TEST_F(WatchingWindow, SeeksBackAndOnShowTheHeadlessScanOuts) {
    ASSERT_EQ(run_with_display(
                  scratch,
                  "(\"$TRAILS\" --window 640x480 --seek 2000 --start-paused 2> errors;"
                  " echo $? > status) &\n"
                  "window=$(xdotool search --sync --onlyvisible --name '^trails$' | head -1)\n"
                  "wait_for_picture \"$window\" first.png\n"
                  "xdotool windowfocus --sync \"$window\" key comma\n"
                  "wait_for_change \"$window\" first.png back.png\n"
                  "xdotool key ctrl+F5\n"
                  "wait_for_lines 1 '^trails: saved' errors\n"
                  // The saved note comes; the picture a second on is taken once it has gone.
                  "wait_for_change \"$window\" back.png noted.png\n"
                  "xdotool key bracketright\n"
                  "wait_for_change \"$window\" noted.png with_note.png\n"
                  "wait_for_change \"$window\" with_note.png on.png\n"
                  "xdotool key ctrl+F5\n"
                  "wait_for_lines 2 '^trails: saved' errors\n"
                  "xdotool key space\n"
                  "wait\n"
                  "mkdir shots\n"
                  "(\"$TRAILS\" --window 640x480 --seek 2720 --start-paused --capture-dir shots"
                  " 2> errors; echo $? > status) &\n"
                  "window=$(xdotool search --sync --onlyvisible --name '^trails$' | head -1)\n"
                  "wait_for_picture \"$window\" end.png\n"
                  "xdotool windowfocus --sync \"$window\" key alt+Left\n"
                  "wait_for_change \"$window\" end.png before_end.png\n"
                  "xdotool key ctrl+F5\n"
                  "wait_for_lines 1 '^trails: saved' errors\n"
                  "xdotool key space\n"
                  "wait\n"),
              0);
    EXPECT_EQ(read_file(scratch / "status"), "0\n");
    // The second run saved into its --capture-dir.
    EXPECT_EQ(saved_scan_outs(scratch), (std::vector<int64_t>{1999, 2069}))
        << read_file(scratch / "errors");
    const std::vector<Image> headless = headless_scan_outs({1999, 2069, 2719});
    const char* shown_files[] = {"back.png", "on.png", "before_end.png"};
    for (size_t i = 0; i < headless.size(); ++i) {
        const auto shown = read_png(scratch / shown_files[i]);
        ASSERT_TRUE(shown) << shown_files[i];
        EXPECT_EQ(wrong_window_pixels(*shown, headless[i]), 0) << shown_files[i];
    }
    for (const int64_t index : {1999, 2069, 2719}) {
        const auto saved =
            read_png(scratch / ((index == 2719 ? "shots/" : "") + saved_name(index)));
        ASSERT_TRUE(saved) << index;
        const size_t at = index == 1999 ? 0 : index == 2069 ? 1 : 2;
        EXPECT_TRUE(same_picture(*saved, headless[at])) << index;
    }
}

// The hashes of every scan-out, in order, without the repeats of one picture.
std::vector<std::string> distinct_pictures(const std::string& path) {
    std::ifstream file(path);
    std::vector<std::string> hashes;
    int64_t index = 0;
    std::string hash;
    while (file >> index >> hash) {
        if (hashes.empty() || hashes.back() != hash) {
            hashes.push_back(hash);
        }
    }
    return hashes;
}

// Twice as fast, the show takes half its 38.8 s and shows the same pictures. A machine busy
// with other work holds the show back now and then, and a stall moves its schedule on: so its
// pace is that of its quickest second, and the whole may only be longer than half.
TEST_F(WatchingWindow, AtSpeedTwoTheShowTakesHalfTheTimeWithTheSamePictures) {
    ASSERT_EQ(run_with_display(scratch,
                               "\"$TRAILS\" --window 320x240 --speed 2 --timing-log times.txt"
                               " --frame-hashes hashes.txt 2> errors; echo $? > status\n"),
              0);
    EXPECT_EQ(read_file(scratch / "status"), "0\n") << read_file(scratch / "errors");
    const auto times = read_timing_log(scratch / "times.txt");
    ASSERT_GE(times.size(), 71u);
    const double seconds = static_cast<double>(times.back().second - times.front().second) / 1e9;
    // 2720 retraces of 14.268 ms, halved: 19.4 s.
    EXPECT_GT(seconds, 18.9);
    EXPECT_LT(seconds, 30.0);
    // 70 retraces, halved: 0.499 s.
    int64_t quickest = INT64_MAX;
    for (size_t i = 70; i < times.size(); ++i) {
        quickest = std::min(quickest, times[i].second - times[i - 70].second);
    }
    EXPECT_NEAR(static_cast<double>(quickest) / 1e9, 70 * 14.268e-3 / 2, 0.02);
    const std::vector<std::string> headless =
        distinct_pictures(std::string(TRAILS_SOURCE_DIR) + "/tests/data/hashes-nokey.txt");
    EXPECT_EQ(distinct_pictures(scratch / "hashes.txt"), headless);
}
} // namespace
