// Where the picture goes in a window: the plain fit and the whole-multiple rule.
#include <gtest/gtest.h>

#include "host/image/window_layout.h"

namespace {
struct Fit {
    const char* name;
    PixelSize window;
    bool square_pixels;
    bool whole_multiples;
    Placement expected;
};

void PrintTo(const Fit& c, std::ostream* out) {
    *out << c.name;
}

class PlacePicture : public testing::TestWithParam<Fit> {};

TEST_P(PlacePicture, FitsAsPromised) {
    const Fit& fit = GetParam();
    const Placement at = place_picture(fit.window, {320, 200}, display_aspect(fit.square_pixels),
                                       fit.whole_multiples);
    EXPECT_EQ(at.x, fit.expected.x);
    EXPECT_EQ(at.y, fit.expected.y);
    EXPECT_EQ(at.width, fit.expected.width);
    EXPECT_EQ(at.height, fit.expected.height);
}

INSTANTIATE_TEST_SUITE_P(
    Window, PlacePicture,
    testing::Values(
        Fit{"FourToThreeFillsItsOwnShape", {960, 720}, false, false, {0, 0, 960, 720}},
        Fit{"WideWindowBarsLeftAndRight", {1920, 1080}, false, false, {240, 0, 1440, 1080}},
        Fit{"TallWindowBarsAboveAndBelow", {1280, 1024}, false, false, {0, 32, 1280, 960}},
        Fit{"SquarePixelsAre16To10", {800, 600}, true, false, {0, 50, 800, 500}},
        // Blocks of 3 x 3: 3 x 2.5 would be 4:3, and whole numbers round it up.
        Fit{"WholeBlocksIn960x720", {960, 720}, false, true, {0, 60, 960, 600}},
        // Blocks of 4 x 5, near 4:3 (1280 x 1000).
        Fit{"WholeBlocksIn1280x1024", {1280, 1024}, false, true, {0, 12, 1280, 1000}},
        Fit{"WholeSquareBlocks", {1920, 1080}, true, true, {160, 40, 1600, 1000}},
        // Narrower than one card pixel per screen pixel: the plain fit instead.
        Fit{"TooSmallForWholeBlocks", {300, 200}, false, true, {16, 0, 267, 200}}),
    [](const auto& info) { return std::string(info.param.name); });
} // namespace
