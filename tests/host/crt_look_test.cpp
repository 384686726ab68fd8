// The CRT look: two monitor lines per card line, the second darker, a slight glow into the
// columns beside a lit pixel, at whole-number scales only.
#include <gtest/gtest.h>

#include <random>

#include "host/image/crt_look.h"

namespace {
// One colour byte of a pixel: shift 8 of 0x804020 gives 0x40.
uint32_t channel(uint32_t pixel, int shift) {
    return (pixel >> shift) & 0xFF;
}

TEST(CrtLook, EachCardLineIsABrightAndADarkerLineWithASlightGlow) {
    // One lit pixel on a black line of four, above a black line.
    const std::vector<uint32_t> card{0, 0x804020, 0, 0, 0, 0, 0, 0};
    // Three columns and two rows per monitor line make 4 * 3 = 12 wide and 2 * 2 * 2 = 8 high.
    const Picture out = crt_picture(card.data(), 4, 2, {3, 2});
    ASSERT_EQ(out.width, 12);
    ASSERT_EQ(out.height, 8);
    // The lit pixel keeps its colour over its three columns; the column on each side of it gets
    // a quarter, the columns further away nothing.
    const std::vector<uint32_t> bright{0,        0, 0x201008, 0x804020, 0x804020, 0x804020,
                                       0x201008, 0, 0,        0,        0,        0};
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 12; ++x) {
            uint32_t expected = 0;
            // Rows 0 and 1 are the bright line and 2 and 3 the darker one. Rows 4 to 7 come from
            // the black card line and must stay 0, so the glow may not spread downwards.
            if (y < 2) {
                expected = bright[static_cast<size_t>(x)];
            } else if (y < 4) {
                // The second monitor line: 5/8 of the first, channel by channel.
                for (const int shift : {0, 8, 16}) {
                    // The product and quotient are taken before the shift puts the channel back:
                    // 0x80 becomes 128 * 5 / 8 = 80, or 0x50.
                    expected |= channel(bright[static_cast<size_t>(x)], shift) * 5 / 8 << shift;
                }
            }
            EXPECT_EQ(out.at(x, y), expected) << x << "," << y;
        }
    }
}

// Checks the rule on random pictures instead of exact values; the fixed seed gives the same pixels
// on every run.
TEST(CrtLook, TheBrightLineNeverDarkensAPixelAndTheLineBelowIsDarker) {
    constexpr int WIDTH = 320;
    constexpr int HEIGHT = 200;
    std::mt19937 random(11);
    std::vector<uint32_t> card(WIDTH * HEIGHT);
    for (uint32_t& pixel : card) {
        pixel = random() & 0xFFFFFF;
    }
    for (const CrtScale scale : {CrtScale{1, 1}, CrtScale{2, 1}, CrtScale{3, 2}}) {
        const Picture out = crt_picture(card.data(), WIDTH, HEIGHT, scale);
        ASSERT_EQ(out.width, WIDTH * scale.columns);
        ASSERT_EQ(out.height, HEIGHT * 2 * scale.rows);
        // Bad channels are counted and reported once per scale, so a broken picture does not print
        // a message for each pixel.
        int wrong = 0;
        for (int y = 0; y < HEIGHT; ++y) {
            for (int row = 0; row < scale.rows; ++row) {
                const int bright_y = y * 2 * scale.rows + row;
                for (int x = 0; x < out.width; ++x) {
                    const uint32_t source =
                        card[static_cast<size_t>(y * WIDTH + x / scale.columns)];
                    const uint32_t bright = out.at(x, bright_y);
                    const uint32_t dark = out.at(x, bright_y + scale.rows);
                    for (const int shift : {0, 8, 16}) {
                        wrong += channel(bright, shift) < channel(source, shift);
                        // A channel at 0 has nothing darker to go to, so 0 and 1 are left out of
                        // this check.
                        wrong += channel(bright, shift) > 1 &&
                                 channel(dark, shift) >= channel(bright, shift);
                    }
                }
            }
        }
        EXPECT_EQ(wrong, 0) << scale.columns << "x" << scale.rows;
    }
}

// An empty `at` means the area is too small for the look; `scale` is then not compared.
struct CrtPlace {
    const char* name;
    PixelSize area;
    Ratio aspect;
    std::optional<Placement> at;
    CrtScale scale;
};

class CrtPlacementCase : public testing::TestWithParam<CrtPlace> {};

// Height counts two monitor lines per card line: 960x720 cannot hold the 800 rows of scale 3x2, so
// it gets 2x1, which is 640x400 with (960 - 640) / 2 = 160 at the sides and (720 - 400) / 2 = 160
// above. At 640x399 even the 400 rows of the smallest scale do not fit.
TEST_P(CrtPlacementCase, IsWholeNumberScalesCentred) {
    const auto placed = place_crt_picture(GetParam().area, {320, 200}, GetParam().aspect);
    // Must stop the test on a mismatch, since both optionals are dereferenced below.
    ASSERT_EQ(placed.has_value(), GetParam().at.has_value());
    if (!placed) {
        return;
    }
    const Placement& want = *GetParam().at;
    EXPECT_EQ(placed->at.x, want.x);
    EXPECT_EQ(placed->at.y, want.y);
    EXPECT_EQ(placed->at.width, want.width);
    EXPECT_EQ(placed->at.height, want.height);
    EXPECT_EQ(placed->scale.columns, GetParam().scale.columns);
    EXPECT_EQ(placed->scale.rows, GetParam().scale.rows);
}

INSTANTIATE_TEST_SUITE_P(
    CrtLook, CrtPlacementCase,
    testing::Values(
        CrtPlace{"Fills960x800", {960, 800}, {4, 3}, Placement{0, 0, 960, 800}, {3, 2}},
        CrtPlace{"OneLineEachIn960x720", {960, 720}, {4, 3}, Placement{160, 160, 640, 400}, {2, 1}},
        CrtPlace{"BarsIn1280x1024", {1280, 1024}, {4, 3}, Placement{160, 112, 960, 800}, {3, 2}},
        CrtPlace{"SquarePixels1280x800", {1280, 800}, {16, 10}, Placement{0, 0, 1280, 800}, {4, 2}},
        CrtPlace{"NarrowerThanTheShape", {400, 1000}, {4, 3}, Placement{40, 300, 320, 400}, {1, 1}},
        CrtPlace{"TooSmall", {640, 399}, {4, 3}, std::nullopt, {}}),
    [](const auto& info) { return std::string(info.param.name); });
} // namespace
