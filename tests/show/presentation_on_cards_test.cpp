#include <cstring>
#include <vector>

#include "show/show_test.h"
#include "vbe/vbe.h"
#include "video/frame_buffer.h"
#include "video/presentation.h"

namespace {
// The show on a real card profile: the mode found and set by the VBE layer, then frames
// presented, with every window position the card was asked for.
class PresentationOnCards : public ShowTest {
  protected:
    void start(const CardProfile& card) {
        Machine& m = use_pc(card);
        InterruptService bios = m.interrupt_service(0x10);
        m.set_interrupt(0x10, [this, bios](CpuRegisters& r) {
            const bool window = r.ax() == 0x4F05 && r.bh() == 0;
            const uint16_t position = r.dx();
            if (refuse_banks && window) {
                r.set_ax(0x014F);
                return;
            }
            bios(r);
            if (window) {
                positions.push_back(position);
            }
        });
        ASSERT_EQ(vbe_detect(), 1);
        ASSERT_NE(vbe_init_mode(vbe_find_mode(320, 200, 32)), 0);
        positions.clear();
    }

    static void draw_pattern(uint32_t seed) {
        for (int i = 0; i < FRAME_PIXELS; ++i) {
            FrameBuffer[i] = (static_cast<uint32_t>(i) * 2654435761u + seed) & 0xFFFFFF;
        }
    }

    bool display_shows_frame_buffer() {
        return std::memcmp(machine().card().vram(), FrameBuffer, FRAME_BYTES) == 0;
    }

    std::vector<uint16_t> positions;
    bool refuse_banks = false;
};

TEST_F(PresentationOnCards, EveryCardShowsTheFrame) {
    struct Case {
        const char* card;
        uint8_t linear;
        std::vector<uint16_t> positions; // asked for in two frames
    };
    const std::vector<Case> cases = {
        {"standard", 0, {0, 1, 2, 3, 0, 0, 1, 2, 3, 0}},
        {"banked-4k", 0, {0, 16, 32, 48, 0, 0, 16, 32, 48, 0}},
        {"lfb-4k", 0, {0, 16, 32, 48, 0, 0, 16, 32, 48, 0}},
        // The first bank is refused; from then on the frames go through the linear buffer.
        {"lfb-only", 1, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.card);
        restore_start_up_state();
        start(*find_card_profile(c.card));
        for (uint32_t frame = 0; frame < 2; ++frame) {
            draw_pattern(frame * 77);
            present_frame(FRAME_BYTES);
            EXPECT_TRUE(display_shows_frame_buffer());
        }
        EXPECT_EQ(linear_presentation, c.linear);
        EXPECT_EQ(positions, c.positions);
    }
}

TEST_F(PresentationOnCards, RefusedBanksWithoutTheLinearBufferStayBanked) {
    start(*find_card_profile("banked-4k"));
    refuse_banks = true;
    present_frame(FRAME_BYTES);
    EXPECT_EQ(linear_presentation, 0);
}

} // namespace
