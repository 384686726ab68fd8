// The window's control bar: where its parts are and what a press or a drag on them asks for,
// when it shows and hides, and the layer it is drawn on, which blends only where it has
// something.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "host/core/show_scenes.h"
#include "host/image/control_bar_layer.h"
#include "host/playback/control_bar.h"

namespace {
using namespace std::chrono_literals;

constexpr PixelSize WINDOW{960, 720};
constexpr int64_t LENGTH = 2721;
const ControlBar::Time START = std::chrono::steady_clock::now();

ViewEvent pointer(ViewEvent::Kind kind, int x, int y) {
    return ViewEvent::pointer(kind, x, y);
}
ViewEvent moved(int x, int y) {
    return pointer(ViewEvent::Kind::pointer_moved, x, y);
}
ViewEvent pressed(int x, int y) {
    return pointer(ViewEvent::Kind::pointer_pressed, x, y);
}

int centre_x(const Placement& area) {
    return area.x + area.width / 2;
}
int centre_y(const Placement& area) {
    return area.y + area.height / 2;
}

// A bar shown by a pointer that moved into the window.
ControlBar shown_bar() {
    ControlBar bar;
    bar.take(moved(10, 10), WINDOW, LENGTH, START);
    bar.take(moved(20, 20), WINDOW, LENGTH, START);
    return bar;
}

TEST(ControlBar, APressOnAButtonOrTheScrubBarIsItsAction) {
    const ControlBarLayout at = lay_out_control_bar(WINDOW);
    ASSERT_GT(at.bar.width, 0);
    const int64_t fountain = SHOW_SCENES[2].first_scan_out;
    const int fountain_x = track_column(at, fountain, LENGTH);
    struct Case {
        const char* name;
        int x;
        int y;
        std::optional<BarAction::Kind> kind;
        int64_t scan_out;
    };
    const Case cases[] = {
        {"Back", centre_x(at.back), centre_y(at.back), BarAction::Kind::step_back, 0},
        {"Play", centre_x(at.play), centre_y(at.play), BarAction::Kind::toggle_pause, 0},
        {"Forward", centre_x(at.forward), centre_y(at.forward), BarAction::Kind::step_forward, 0},
        {"Speed", centre_x(at.speed), centre_y(at.speed), BarAction::Kind::next_speed, 0},
        {"ScrubAtAMark", fountain_x, centre_y(at.track), BarAction::Kind::seek, fountain},
        {"ScrubBesideAMark", fountain_x + at.unit, centre_y(at.track), BarAction::Kind::seek,
         fountain},
        {"ScrubPastAMark", fountain_x + 3 * at.unit, centre_y(at.track), BarAction::Kind::seek,
         scan_out_at(at, fountain_x + 3 * at.unit, LENGTH)},
        {"ScrubAboveTheTrack", at.track.x, at.bar.y, BarAction::Kind::seek, 0},
        {"ScrubAtTheEnd", at.track.x + at.track.width - 1, centre_y(at.track),
         BarAction::Kind::seek, LENGTH - 1},
        {"OnTheBarBetweenButtons", at.forward.x + at.forward.width + 2, centre_y(at.play),
         std::nullopt, 0},
        {"OnThePicture", 480, 300, std::nullopt, 0},
    };
    for (const Case& c : cases) {
        ControlBar bar = shown_bar();
        const auto action = bar.take(pressed(c.x, c.y), WINDOW, LENGTH, START + 1s);
        ASSERT_EQ(action.has_value(), c.kind.has_value()) << c.name;
        if (action) {
            EXPECT_EQ(action->kind, *c.kind) << c.name;
            if (action->kind == BarAction::Kind::seek) {
                EXPECT_EQ(action->scan_out, c.scan_out) << c.name;
            }
        }
    }
}

TEST(ControlBar, ShowsWhenThePointerMovesAndHidesAfterIdleSecondsUnlessOnTheBar) {
    const ControlBarLayout at = lay_out_control_bar(WINDOW);
    ControlBar bar;
    // The window opened under the pointer: that is no movement.
    bar.take(moved(300, 300), WINDOW, LENGTH, START);
    EXPECT_FALSE(bar.shown(START));
    // A press while it is hidden only brings it back.
    EXPECT_FALSE(bar.take(pressed(centre_x(at.play), centre_y(at.play)), WINDOW, LENGTH, START));
    EXPECT_TRUE(bar.shown(START));

    bar = ControlBar{};
    bar.take(moved(300, 300), WINDOW, LENGTH, START);
    bar.take(moved(301, 300), WINDOW, LENGTH, START);
    EXPECT_TRUE(bar.shown(START + ControlBar::SHOWN_FOR - 1ms));
    EXPECT_FALSE(bar.shown(START + ControlBar::SHOWN_FOR));

    // Resting on the bar keeps it, until the pointer leaves the window.
    bar.take(moved(centre_x(at.play), centre_y(at.play)), WINDOW, LENGTH, START);
    EXPECT_TRUE(bar.shown(START + 1h));
    bar.take(moved(-1, -1), WINDOW, LENGTH, START);
    EXPECT_FALSE(bar.shown(START + ControlBar::SHOWN_FOR));
}

TEST(ControlBar, ADragSeeksToEachNewPlaceOnceAndEndsWithTheRelease) {
    const ControlBarLayout at = lay_out_control_bar(WINDOW);
    ControlBar bar = shown_bar();
    const int y = centre_y(at.track);
    const int x = at.track.x + 100;
    const auto first = bar.take(pressed(x, y), WINDOW, LENGTH, START);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->scan_out, scan_out_at(at, x, LENGTH));
    EXPECT_TRUE(bar.dragging());
    EXPECT_FALSE(bar.take(moved(x, y + 1), WINDOW, LENGTH, START)); // the same place
    // Dragged off the bar, it still follows the column; far right is the show's end.
    const auto further = bar.take(moved(x + 200, 10), WINDOW, LENGTH, START);
    ASSERT_TRUE(further);
    EXPECT_EQ(further->scan_out, scan_out_at(at, x + 200, LENGTH));
    const auto end = bar.take(moved(WINDOW.width + 50, y), WINDOW, LENGTH, START);
    ASSERT_TRUE(end);
    EXPECT_EQ(end->scan_out, LENGTH - 1);
    EXPECT_TRUE(bar.shown(START + 1h));
    bar.take(pointer(ViewEvent::Kind::pointer_released, x, y), WINDOW, LENGTH, START);
    EXPECT_FALSE(bar.dragging());
    EXPECT_FALSE(bar.take(moved(x + 300, y), WINDOW, LENGTH, START));
}

// Every column of the track gives a scan-out that is drawn at that very column, at every
// window size: the place pressed is the place shown (and where the track is wider than the
// show, every scan-out's column gives it back).
TEST(ControlBarLayout, EachTrackColumnsScanOutIsDrawnAtThatColumn) {
    for (const PixelSize window :
         {PixelSize{960, 720}, PixelSize{640, 480}, PixelSize{321, 200}, PixelSize{3840, 2160}}) {
        const ControlBarLayout at = lay_out_control_bar(window);
        ASSERT_GT(at.track.width, 0) << window.width;
        EXPECT_LE(at.speed.x + at.speed.width, window.width) << window.width;
        EXPECT_EQ(at.bar.y + at.bar.height, window.height) << window.width;
        if (at.track.width <= LENGTH) {
            for (int x = at.track.x; x < at.track.x + at.track.width; ++x) {
                ASSERT_EQ(track_column(at, scan_out_at(at, x, LENGTH), LENGTH), x) << window.width;
            }
        } else {
            // A track wider than the show has a column for every scan-out.
            for (int64_t scan_out = 0; scan_out < LENGTH; ++scan_out) {
                ASSERT_EQ(scan_out_at(at, track_column(at, scan_out, LENGTH), LENGTH), scan_out)
                    << window.width;
            }
        }
        EXPECT_EQ(scan_out_at(at, at.track.x, LENGTH), 0);
        EXPECT_EQ(scan_out_at(at, at.track.x + at.track.width - 1, LENGTH), LENGTH - 1);
    }
    EXPECT_EQ(lay_out_control_bar({160, 100}).bar.width, 0); // too small for a bar
}

TEST(OverlayLayer, BlendsOnlyWithinItsAreasAndClearsBackToTransparent) {
    OverlayLayer layer;
    layer.clear({8, 2});
    layer.fill({1, 0, 2, 1}, with_alpha(0xFF0000, 255));
    layer.fill({4, 0, 2, 1}, with_alpha(0xFFFFFF, 0));
    layer.fill({6, 0, 9, 1}, with_alpha(0x00FF00, 128)); // clipped to the layer
    ASSERT_EQ(layer.areas.size(), 3u);
    EXPECT_EQ(layer.areas[2].width, 2);
    std::vector<uint32_t> row(8, 0x0000FF);
    blend_layer_row(layer, 0, row.data());
    EXPECT_EQ(row, (std::vector<uint32_t>{0x0000FF, 0xFF0000, 0xFF0000, 0x0000FF, 0x0000FF,
                                          0x0000FF, 0x00807F, 0x00807F}));
    EXPECT_TRUE(layer.covers_row(0));
    EXPECT_FALSE(layer.covers_row(1));
    std::vector<uint32_t> untouched(8, 0x0000FF);
    blend_layer_row(layer, 1, untouched.data());
    EXPECT_EQ(untouched, std::vector<uint32_t>(8, 0x0000FF));

    layer.clear({8, 2});
    EXPECT_TRUE(layer.empty());
    EXPECT_EQ(layer.pixels.pixels, std::vector<uint32_t>(16, 0));
}
} // namespace

TEST(ControlBarText, SpeedsAndTimesReadAsPrintfWritesThem) {
    for (const double speed : {0.25, 0.5, 1.0, 2.0, 4.0, 1.0 / 3, 0.3, 2.0 / 3, 1.015625, 1.5,
                               3.999999, 3.9999999, 0.2500004, 0.999999949}) {
        char expected[32];
        std::snprintf(expected, sizeof expected, "%gx", speed);
        EXPECT_EQ(speed_text(speed), expected) << speed;
    }
    for (const int64_t scan_out : {0, 69, 4270, 2720, 700000}) {
        const long long hundredths = std::llround(seconds_at_scan_out(scan_out) * 100);
        char expected[32];
        std::snprintf(expected, sizeof expected, "%lld:%02lld.%02lld", hundredths / 6000,
                      hundredths / 100 % 60, hundredths % 100);
        EXPECT_EQ(show_time(scan_out), expected) << scan_out;
    }
}
