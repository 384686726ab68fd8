#include <cstdint>

#include <gtest/gtest.h>

#include "host/input/keys.h"
#include "show/show_state.h"
#include "support/test_pc.h"

namespace {

// No drawn word has its top byte set in the layouts used here.
constexpr uint32_t UNTOUCHED = 0xA5000000;

class Fractal : public ::testing::Test {
  protected:
    void SetUp() override {
        use_standard_mode();
        fill_frame(UNTOUCHED);
    }
    void TearDown() override { use_standard_mode(); }

    TestPc pc; // the drawing asks the keyboard before every row
};

TEST_F(Fractal, DrawsTheOpeningPicture) {
    render_show_fractal();
    EXPECT_EQ(pixel_at(0, 0), 0x000000E8u);     // escapes after 3 steps
    EXPECT_EQ(pixel_at(160, 100), 0x00808060u); // after 20
    EXPECT_EQ(pixel_at(319, 199), 0x00FFFEE8u);
    int never_escaped = 0;
    for (uint32_t pixel : FrameBuffer) {
        ASSERT_EQ(pixel & 0xFF000000u, 0u);
        if ((pixel & 0xFF) == 0) {
            ++never_escaped;
        }
    }
    EXPECT_EQ(never_escaped, 4422);
}

TEST_F(Fractal, LimitBelowOneMakesOneStep) {
    for (int32_t limit : {1, 0, -5, INT32_MIN}) {
        fill_frame(UNTOUCHED);
        render_fractal(limit, 500, -2.0f, 2.0f, -1.0f, 1.0f, 0.777f, 0.166f);
        EXPECT_EQ(pixel_at(0, 0), 0u) << limit;
        EXPECT_EQ(pixel_at(160, 100), 0x00808000u) << limit;
    }
}

TEST_F(Fractal, WaitingKeyLeavesTheFrameBufferUntouched) {
    pc.machine->keyboard().strike(BIOS_KEY_SPACE);
    render_show_fractal();
    for (int i = 0; i < FRAME_PIXELS; ++i) {
        ASSERT_EQ(FrameBuffer[i], UNTOUCHED) << i;
    }
}

TEST_F(Fractal, KeyStopsTheDrawingAtTheNextRow) {
    // The key arrives while row 49 is drawn, so the check before row 50 sees it.
    int checks = 0;
    Machine& machine = *pc.machine;
    machine.set_interrupt(
        0x21, [&checks, &machine, next = machine.interrupt_service(0x21)](CpuRegisters& r) {
            next(r);
            if (++checks == 50) {
                machine.keyboard().strike(BIOS_KEY_SPACE);
            }
        });
    render_show_fractal();
    EXPECT_EQ(checks, 51);
    for (int i = 0; i < 50 * 320; ++i) {
        ASSERT_NE(FrameBuffer[i], UNTOUCHED) << i;
    }
    for (int i = 50 * 320; i < FRAME_PIXELS; ++i) {
        ASSERT_EQ(FrameBuffer[i], UNTOUCHED) << i;
    }
}

struct Layout {
    const char* name;
    uint8_t red_size, red_position, green_size, green_position, blue_size, blue_position;
    uint32_t top_left, centre;
};

// Top left: red 0, green 0, blue 232. Centre: red 128, green 128, blue 96.
const Layout LAYOUTS[] = {
    {"8 bits at 0, 8, 16", 8, 0, 8, 8, 8, 16, 0xE80000, 0x608080},
    {"5:6:5", 5, 11, 6, 5, 5, 0, 0x1D, 0x8000 + 0x400 + 0xC},
    {"10 bits, wider than a level", 10, 20, 10, 10, 10, 0, 928, (512u << 20) + (512u << 10) + 384},
    {"empty fields", 0, 16, 0, 8, 0, 0, 0, 0},
    {"fields past bit 31", 8, 32, 8, 40, 8, 255, 0, 0},
    {"wider than a word", 40, 0, 200, 0, 255, 0, 0, 0},
};

TEST_F(Fractal, PacksLevelsIntoTheReportedFields) {
    for (const Layout& layout : LAYOUTS) {
        mode_info.RedMaskSize = layout.red_size;
        mode_info.RedFieldPosition = layout.red_position;
        mode_info.GreenMaskSize = layout.green_size;
        mode_info.GreenFieldPosition = layout.green_position;
        mode_info.BlueMaskSize = layout.blue_size;
        mode_info.BlueFieldPosition = layout.blue_position;
        render_show_fractal();
        EXPECT_EQ(pixel_at(0, 0), layout.top_left) << layout.name;
        EXPECT_EQ(pixel_at(160, 100), layout.centre) << layout.name;
    }
}

TEST_F(Fractal, WiderPitchSpacesTheRowsAndLeavesTheGap) {
    mode_info.BytesPerScanLine = 1320; // 10 words of gap after each row
    mode_info.YResolution = 20;
    render_show_fractal();
    EXPECT_EQ(FrameBuffer[0], 0x000000E8u);
    for (int gap = 320; gap < 330; ++gap) {
        EXPECT_EQ(FrameBuffer[gap], UNTOUCHED) << gap;
    }
    // Row 1 starts after the gap; its green level is 1 x 256 / 20.
    EXPECT_EQ((FrameBuffer[330] >> 8) & 0xFF, 12u);
}

struct HostileMode {
    const char* name;
    int16_t x_resolution, y_resolution, bytes_per_scan_line;
    int last_written;        // highest index that must hold a drawn word, or -1 for none
    int first_untouched_end; // every index from here on must be left alone
};

// The image stops where it would leave FrameBuffer, wherever the mode's numbers put that.
const HostileMode HOSTILE_MODES[] = {
    {"pitch of 400 words: row 160 would start at word 64000", 320, 200, 1600, 63919, 63920},
    {"400 columns at a pitch of 400 words", 400, 200, 1600, 63999, 64000},
    {"300 rows", 320, 300, 1280, 63999, 64000},
    {"widest pitch: eight rows fit", 320, 200, 32764, 7 * 8191 + 319, 7 * 8191 + 320},
    {"negative pitch: row 1 would start before the image", 320, 200, -4, 319, 320},
    {"pitch 0: every row over row 0", 320, 200, 0, 319, 320},
    {"no columns", 0, 200, 1280, -1, 0},
    {"no rows", 320, 0, 1280, -1, 0},
    {"negative columns", -320, 200, 1280, -1, 0},
    {"negative rows", 320, -200, 1280, -1, 0},
};

TEST_F(Fractal, StaysInsideTheFrameBufferForAnyMode) {
    for (const HostileMode& mode : HOSTILE_MODES) {
        fill_frame(UNTOUCHED);
        mode_info.XResolution = mode.x_resolution;
        mode_info.YResolution = mode.y_resolution;
        mode_info.BytesPerScanLine = mode.bytes_per_scan_line;
        render_show_fractal();
        if (mode.last_written >= 0) {
            EXPECT_NE(FrameBuffer[mode.last_written], UNTOUCHED) << mode.name;
        }
        for (int i = mode.first_untouched_end; i < FRAME_PIXELS; ++i) {
            ASSERT_EQ(FrameBuffer[i], UNTOUCHED) << mode.name << ": index " << i;
        }
    }
}

TEST_F(Fractal, OverlappingRowsKeepTheLastRowDrawn) {
    mode_info.BytesPerScanLine = 0;
    render_show_fractal();
    // Row 199 was drawn last over row 0: green 199 x 256 / 200 = 254, blue as at the bottom right.
    EXPECT_EQ(FrameBuffer[319], 0x00FFFEE8u);
}

} // namespace
