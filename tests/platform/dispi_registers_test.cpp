/*
 * Checks that writes to the display registers reach the video card's own state: mode, line length,
 * memory window and display start. Each test gets a fresh card with a register set built on it,
 * writes through the registers, then looks at the card or reads the register back. The bank,
 * virtual width and offset checks run with a mode already on.
 */
#include "platform/dispi_registers.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/video_card.h"

namespace {
using D = DispiRegisters;

class DispiRegistersTest : public ::testing::Test {
  protected:
    void set_mode(uint16_t x, uint16_t y, uint16_t bpp, uint16_t enable) {
        // The mode is off while depth and size are written; the last write to ENABLE puts them
        // into effect together.
        dispi.write(D::ENABLE, 0);
        dispi.write(D::BPP, bpp);
        dispi.write(D::XRES, x);
        dispi.write(D::YRES, y);
        dispi.write(D::ENABLE, enable);
    }

    // Declared before dispi because members are built in order of declaration and dispi takes the
    // card.
    VideoCard card{standard_card()};
    DispiRegisters dispi{card};
};

TEST_F(DispiRegistersTest, EnablingSetsTheCardsModeAndClearsOnlyThePicture) {
    std::fill(card.vram(), card.vram() + card.vram_size(), 0x55);
    set_mode(320, 200, 32, D::ENABLED | D::LINEAR);
    ASSERT_NE(card.graphics_mode(), nullptr);
    EXPECT_EQ(card.graphics_mode()->width, 320);
    EXPECT_EQ(card.graphics_mode()->height, 200);
    EXPECT_EQ(card.graphics_mode()->bits_per_pixel, 32);
    EXPECT_TRUE(card.linear_enabled());
    EXPECT_EQ(card.scan_line_bytes, 1280u);
    // 200 lines of 1280 bytes end at byte 256000, the first one that must keep its 0x55.
    EXPECT_EQ(card.vram()[256000 - 1], 0);
    EXPECT_EQ(card.vram()[256000], 0x55);

    std::fill(card.vram(), card.vram() + 16, 0x77);
    set_mode(320, 200, 32, D::ENABLED | D::NO_CLEAR);
    EXPECT_EQ(card.vram()[0], 0x77);

    const int64_t before = card.scan_outs();
    dispi.write(D::ENABLE, 0);
    EXPECT_EQ(card.graphics_mode(), nullptr);
    EXPECT_EQ(card.scan_outs(), before + 1);
}

TEST_F(DispiRegistersTest, BankIsMaskedToMemoryAndReadBack) {
    set_mode(320, 200, 32, D::ENABLED);
    struct Case {
        uint16_t written;
        uint16_t read;
    };
    // Bits 14 and 15 are another card's read/write-bank flags; 4 MB has 64 banks.
    for (const Case c : {Case{5, 5}, Case{0xC005, 5}, Case{63, 63}, Case{64, 0}, Case{0x1000, 0}}) {
        dispi.write(D::BANK, c.written);
        EXPECT_EQ(dispi.read(D::BANK), c.read) << c.written;
        EXPECT_EQ(card.window_position, c.read) << c.written;
    }
}

TEST_F(DispiRegistersTest, CapabilitiesVirtualSizeAndDisplayStart) {
    dispi.write(D::ENABLE, D::GETCAPS);
    EXPECT_EQ(dispi.read(D::XRES), D::MAX_XRES);
    EXPECT_EQ(dispi.read(D::YRES), D::MAX_YRES);
    EXPECT_EQ(dispi.read(D::BPP), D::MAX_BPP);
    EXPECT_EQ(dispi.read(D::VIDEO_MEMORY_64K), 64);

    set_mode(320, 200, 32, D::ENABLED);
    dispi.write(D::VIRT_WIDTH, 640);
    EXPECT_EQ(card.scan_line_bytes, 2560u);
    // Counted in whole lines: 4194304 / 2560 gives 1638.
    EXPECT_EQ(dispi.read(D::VIRT_HEIGHT), (4u << 20) / 2560);
    dispi.write(D::X_OFFSET, 16);
    dispi.write(D::Y_OFFSET, 100);
    EXPECT_EQ(card.display_start_x, 16u);
    EXPECT_EQ(card.display_start_y, 100u);
    // A start that would show memory past the end goes back to the top.
    dispi.write(D::Y_OFFSET, 1600);
    EXPECT_EQ(card.display_start_y, 0u);
    EXPECT_EQ(card.display_start_x, 16u);
}
} // namespace
