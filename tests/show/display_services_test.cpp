/*
 * Exercises the display services at three levels: the DAC width calls against a scripted video
 * BIOS, the DAC block and display start calls against the emulated card, and put_pixel straight on
 * FrameBuffer. The width tests change the fake's answers between calls and look at the recorded
 * registers. The block tests compare the card's DAC bytes with global blocks that are refilled
 * before each test.
 */
#include <array>
#include <cstring>

#include "dpmi/transfer_buffer.h"
#include "platform/program_storage.h"
#include "show/fake_video_bios.h"
#include "show/show_test.h"
#include "vbe/vbe.h"
#include "video/frame_buffer.h"
#include "video/put_pixel.h"

namespace {
class DacWidthTest : public ShowTest {
  protected:
    void SetUp() override {
        ShowTest::SetUp();
        bios.install(use_bare_machine(standard_card()));
    }

    FakeVideoBios bios;
};

TEST_F(DacWidthTest, EightBitsOnlyWhenBothCallsSaySo) {
    EXPECT_TRUE(vbe_set_dac_width_8());
    const auto calls = bios.calls_of(0x4F08);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].bx(), 0x0800);
    EXPECT_EQ(calls[1].bx(), 0x0001);

    // The record is emptied so that the count below covers the next attempt alone: once the set
    // call reports 6 bits, no second call follows.
    bios.calls.clear();
    bios.dac_width_after_set = 6; // the controller kept its 6-bit DAC
    EXPECT_FALSE(vbe_set_dac_width_8());
    EXPECT_EQ(bios.calls_of(0x4F08).size(), 1u);

    bios.dac_width_after_set = 8;
    // Here the set call claims 8 bits but the query afterwards says 6, and the query's word is
    // enough to refuse.
    bios.dac_width_reported = 6;
    EXPECT_FALSE(vbe_set_dac_width_8());

    bios.dac_set_answer = 0x014F;
    EXPECT_FALSE(vbe_set_dac_width_8());
}

TEST_F(DacWidthTest, SixBitsAlsoWithoutTheFunction) {
    bios.dac_width_after_set = 6;
    EXPECT_TRUE(vbe_set_dac_width_6());
    EXPECT_EQ(bios.calls_of(0x4F08).at(0).bx(), 0x0600);
    bios.dac_width_after_set = 8;
    EXPECT_FALSE(vbe_set_dac_width_6());
    // With VBE absent the fake leaves the registers as they came, and the 6-bit request still
    // counts as met, although dac_width_after_set is 8.
    bios.vbe_present = false;
    EXPECT_TRUE(vbe_set_dac_width_6());
}

// The blocks the services copy from and to.
uint8_t palette[1024];
uint8_t read_back[1024];
PROGRAM_STORAGE(palette, read_back);

class DacBlockTest : public ShowTest {
  protected:
    void SetUp() override {
        ShowTest::SetUp();
        use_pc(standard_card());
        for (size_t i = 0; i < sizeof palette; ++i) {
            // Values stay within 0 to 63, so they fit a 6-bit DAC and come back unchanged.
            palette[i] = static_cast<uint8_t>(i % 64);
        }
        // 0xEE lies outside the palette's values, so a byte that was not written can be told
        // apart.
        std::memset(read_back, 0xEE, sizeof read_back);
    }
};

TEST_F(DacBlockTest, LoadsAndReadsTheWholeDac) {
    ASSERT_EQ(DosTransferBuffer.selector, 0u);
    vga_set_dac_block(0, 256, palette); // the buffer comes into being here
    EXPECT_NE(DosTransferBuffer.selector, 0u);
    EXPECT_EQ(std::memcmp(machine().card().dac.data(), palette, 768), 0);
    EXPECT_EQ(vga_get_dac_block(0, 256, read_back), 768);
    EXPECT_EQ(std::memcmp(read_back, palette, 768), 0);
    // 256 registers of three bytes fill 768; the byte after them must be untouched.
    EXPECT_EQ(read_back[768], 0xEE);
}

TEST_F(DacBlockTest, OneRegisterFromTheFirstThreeBytes) {
    const std::array<uint8_t, 768> before = machine().card().dac;
    // The source is read from its start, not indexed by register: register 17 takes palette[30] to
    // palette[32] into DAC bytes 51 to 53, as 17 * 3 = 51.
    vga_set_dac_block(17, 1, palette + 30);
    const auto& dac = machine().card().dac;
    EXPECT_EQ(dac[51], palette[30]);
    EXPECT_EQ(dac[52], palette[31]);
    EXPECT_EQ(dac[53], palette[32]);
    EXPECT_EQ(std::memcmp(dac.data(), before.data(), 51), 0);
    EXPECT_EQ(std::memcmp(dac.data() + 54, before.data() + 54, 768 - 54), 0);
    EXPECT_EQ(vga_get_dac_block(17, 1, read_back), 3);
    EXPECT_EQ(std::memcmp(read_back, palette + 30, 3), 0);
}

TEST_F(DacBlockTest, CountsBeyondTheDacAreRefused) {
    const std::array<uint8_t, 768> before = machine().card().dac;
    vga_set_dac_block(0, 257, palette);
    vga_set_dac_block(0, -1, palette);
    EXPECT_EQ(machine().card().dac, before);
    EXPECT_EQ(vga_get_dac_block(0, 1366, read_back), 0);
    EXPECT_EQ(read_back[0], 0xEE);
}

TEST_F(DacBlockTest, DisplayStartGoesToTheCard) {
    vbe_set_display_start(8, 200);
    EXPECT_EQ(machine().card().display_start_x, 8u);
    EXPECT_EQ(machine().card().display_start_y, 200u);
}

TEST(PutPixel, StoresAtTheRowOfTheModesWidthAndDropsWhatLiesOutside) {
    restore_start_up_state();
    mode_info.XResolution = 160;
    put_pixel(3, 2, 0x00ABCDEF);
    EXPECT_EQ(FrameBuffer[2 * 160 + 3], 0x00ABCDEFu);
    put_pixel(0, 400, 1);   // row 400 of 160 pixels is 64000: just past the image
    put_pixel(-1, 0, 1);    // before it
    put_pixel(319, 199, 2); // index 32159, inside
    EXPECT_EQ(FrameBuffer[199 * 160 + 319], 2u);
    // Counting the lit pixels over the whole buffer shows that the two stores outside the image
    // did not land elsewhere in it.
    int written = 0;
    for (uint32_t pixel : FrameBuffer) {
        written += pixel != 0 ? 1 : 0;
    }
    EXPECT_EQ(written, 2);
    // mode_info is global, so the width of 160 would carry over into later tests.
    restore_start_up_state();
}
} // namespace
