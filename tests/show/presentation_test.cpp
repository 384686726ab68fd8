/*
 * Checks present_frame on banked display memory for several window granularities and byte counts.
 * Each case gets its own TestPc: the mode is set, a log is attached to interrupt 10h, a pattern
 * fills FrameBuffer, and after the call the logged bank requests and display memory are compared
 * with the case. The shift is set by hand here, so a case must pair it correctly with the card's
 * granularity.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/interrupt_log.h"
#include "support/test_pc.h"
#include "vbe/vbe.h"
#include "video/frame_buffer.h"
#include "video/presentation.h"

namespace {
CardProfile card_with_granularity(uint16_t kilobytes) {
    CardProfile card = standard_card();
    card.window_granularity_kb = kilobytes;
    return card;
}

void set_32_bit_mode(Machine& machine) {
    CpuRegisters r;
    r.set_ax(0x4F02);
    r.set_bx(0x10F);
    machine.interrupt(0x10, r);
    ASSERT_EQ(r.ax(), 0x004F);
}

void fill_frame_with_pattern() {
    for (int i = 0; i < FRAME_PIXELS; ++i) {
        FrameBuffer[i] = static_cast<uint32_t>(i * 2654435761u) & 0xFFFFFF;
    }
}
} // namespace

struct PresentCase {
    uint16_t granularity_kb;
    // Turns a 64 KB bank number into a window position: at 4 KB granularity bank 3 is asked for as
    // 3 << 4 = 48.
    uint8_t shift;
    int32_t byte_count;
    std::vector<uint16_t> positions;
};

void PrintTo(const PresentCase& c, std::ostream* out) {
    *out << "granularity " << c.granularity_kb << " KB, " << c.byte_count << " bytes";
}

class PresentFrame : public ::testing::TestWithParam<PresentCase> {};

TEST_P(PresentFrame, SelectsBanksInOrderAndCopiesExactlyTheBytes) {
    const PresentCase& c = GetParam();
    TestPc pc(card_with_granularity(c.granularity_kb));
    set_32_bit_mode(*pc.machine);
    // Attached after the mode is set, so that call stays out of the log and each entry can be
    // checked as a bank request.
    InterruptLog bios(*pc.machine, 0x10);
    fill_frame_with_pattern();
    granularity_shift = c.shift;
    present_frame(c.byte_count);
    // The shift is a global that outlives the test, so it is put back for whatever runs next.
    granularity_shift = 0;

    std::vector<uint16_t> positions;
    for (const CpuRegisters& r : bios.calls) {
        EXPECT_EQ(r.ax(), 0x4F05);
        EXPECT_EQ(r.bx(), 0x0000) << "set window A";
        positions.push_back(r.dx());
    }
    EXPECT_EQ(positions, c.positions);
    EXPECT_EQ(pc.machine->card().window_position, 0) << "bank 0 is left selected";
    const uint8_t* vram = pc.machine->card().vram();
    EXPECT_EQ(std::memcmp(vram, FrameBuffer, static_cast<size_t>(c.byte_count)), 0);
    for (int32_t i = c.byte_count; i < FRAME_BYTES; ++i) {
        ASSERT_EQ(vram[i], 0) << "byte " << i << " is beyond the count";
    }
}

// The last position in each list is the return to bank 0. Exactly two banks of bytes ask for 0 and
// 1 with no empty third, and a count of 0 still makes the closing request.
INSTANTIATE_TEST_SUITE_P(Banks, PresentFrame,
                         ::testing::Values(PresentCase{64, 0, FRAME_BYTES, {0, 1, 2, 3, 0}},
                                           PresentCase{4, 4, FRAME_BYTES, {0, 16, 32, 48, 0}},
                                           PresentCase{16, 2, FRAME_BYTES, {0, 4, 8, 12, 0}},
                                           PresentCase{64, 0, 2 * 65536, {0, 1, 0}},
                                           PresentCase{64, 0, 1001, {0, 0}},
                                           PresentCase{64, 0, 0, {0}}),
                         [](const auto& info) {
                             return "Granularity" + std::to_string(info.param.granularity_kb) +
                                    "KBCount" + std::to_string(info.param.byte_count);
                         });
