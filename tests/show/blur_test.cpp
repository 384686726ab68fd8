/*
 * Checks blur_frame on the shared FrameBuffer by filling it, blurring once and comparing the
 * pixels with hand-worked values or with a plain in-place average. The blur reads pixels it has
 * already written above and to the left, so light travels down and right within one call. Each
 * test overwrites the whole buffer first, because the buffer keeps its content from test to test.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "video/frame_buffer.h"

namespace {
uint32_t& pixel(int x, int y) {
    return FrameBuffer[y * SCREEN_WIDTH + x];
}
uint32_t grey(uint32_t level) {
    return level << 16 | level << 8 | level;
}

void fill(uint32_t word) {
    for (uint32_t& p : FrameBuffer) {
        p = word;
    }
}
} // namespace

TEST(Blur, SinglePixelSpreadsDownAndToTheRight) {
    fill(0);
    pixel(100, 100) = 0xFFFFFF;
    blur_frame();
    // 255 masked to 252 gives 63 above and to the left of the white pixel. Its own place then gets
    // (60 + 60) / 4 = 30, and along the top row 63, 15, 3 die out as the mask drops the low two
    // bits.
    const uint32_t expected[4][4] = {{0, 63, 15, 3}, {63, 30, 10, 2}, {15, 10, 4, 1}, {3, 2, 1, 0}};
    int lit = 0;
    for (int y = 0; y < SCREEN_HEIGHT; ++y) {
        for (int x = 0; x < SCREEN_WIDTH; ++x) {
            const bool in_pattern = x >= 99 && x <= 102 && y >= 99 && y <= 102;
            const uint32_t want = in_pattern ? grey(expected[y - 99][x - 99]) : 0;
            EXPECT_EQ(pixel(x, y), want) << "at column " << x << ", row " << y;
            lit += pixel(x, y) != 0;
        }
    }
    EXPECT_EQ(lit, 14);
}

TEST(Blur, BorderDarkensEvenAUniformImage) {
    for (const uint32_t level : {128u, 129u}) {
        fill(grey(level));
        blur_frame();
        // 129 masks to 128, so both levels settle alike: (124 + 124 + 128 + 128) / 4 = 126, where
        // 124 is the masked 126 from above and from the left.
        EXPECT_EQ(pixel(160, 100), grey(126)) << "level " << level;
    }
}

TEST(Blur, ClearsRowsZeroAndLastAndTheTwoUnvisitedPixels) {
    std::mt19937 random(7);
    for (uint32_t& p : FrameBuffer) {
        p = random() & 0xFFFFFF;
    }
    blur_frame();
    for (int x = 0; x < SCREEN_WIDTH; ++x) {
        EXPECT_EQ(pixel(x, 0), 0u);
        EXPECT_EQ(pixel(x, SCREEN_HEIGHT - 1), 0u);
    }
    EXPECT_EQ(FrameBuffer[320], 0u);
    EXPECT_EQ(FrameBuffer[63679], 0u);
    // Every blurred channel stays within 252 and the top byte stays clear.
    for (const uint32_t p : FrameBuffer) {
        EXPECT_EQ(p & 0xFF000000u, 0u);
        EXPECT_LE(p & 0xFF, 252u);
    }
}

TEST(Blur, LinearRunWrapsFromTheEndOfOneRowIntoTheNext) {
    // The run is not a loop over rows: the last pixel of row 1 and the first pixel of each row
    // from 2 on are blurred like any other, from their neighbours across the row ends.
    for (const int row : {1, 50}) {
        fill(0);
        for (int x = 0; x < SCREEN_WIDTH; ++x) {
            pixel(x, row) = grey(252);
        }
        blur_frame();
        EXPECT_NE(pixel(319, row), 0u) << "row " << row;
        EXPECT_NE(pixel(0, row + 1), 0u) << "row " << row + 1;
    }
}

TEST(Blur, MatchesTheLiteralFourNeighbourAverage) {
    std::mt19937 random(11);
    static uint32_t expected[FRAME_PIXELS];
    for (uint32_t& p : FrameBuffer) {
        p = random() & 0xFFFFFF;
    }
    std::memcpy(expected, FrameBuffer, sizeof expected);
    for (int c = 0; c < 320; ++c) {
        expected[c] = 0;
        expected[63680 + c] = 0;
    }
    for (int r = 0; r < 200; ++r) {
        expected[320 * r] = 0;
        expected[320 * r + 319] = 0;
    }
    // Clearing the low two bits of each channel keeps the shifted sum of four inside its own
    // channel, at most 252.
    const auto m = [](uint32_t p) { return p & 0xFCFCFCu; };
    for (int i = 321; i <= 63678; ++i) {
        expected[i] = (m(expected[i - 320]) + m(expected[i + 320]) + m(expected[i - 1]) +
                       m(expected[i + 1])) >>
                      2;
    }
    blur_frame();
    EXPECT_EQ(std::memcmp(expected, FrameBuffer, sizeof expected), 0);
}
