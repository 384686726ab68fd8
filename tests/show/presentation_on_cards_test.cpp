#include <cstring>
#include <vector>

#include "show/show_test.h"
#include "vbe/vbe.h"
#include "video/blur_forms.h"
#include "video/frame_buffer.h"
#include "video/present_and_blur.h"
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
            if (refuse_banks && window && position >= refused_from) {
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
    uint16_t refused_from = 0; // the lowest window position refused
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

#if TRAILS_BLUR_HANDING_OUT
// The one pass leaves display memory, the blurred frame and the bank requests as the two steps
// do, on every path: bank by bank, through the buffer, and moving to it halfway through a frame.
TEST_F(PresentationOnCards, PresentingWhileBlurringLeavesWhatPresentingThenBlurringLeaves) {
    struct Case {
        const char* name;
        const char* card;
        int refused_from_frame;
        uint16_t refused_from;
    };
    const Case cases[] = {
        {"standard", "standard", -1, 0},
        {"banked-4k", "banked-4k", -1, 0},
        {"lfb-only", "lfb-only", -1, 0},
        {"bank 2 refused from the second frame", "standard", 1, 2},
        {"bank 3 refused from the third frame", "lfb-4k", 2, 48},
    };
    struct Outcome {
        std::vector<uint8_t> display;
        std::vector<uint32_t> frame;
        std::vector<uint16_t> positions;
        uint8_t linear = 0;
    };
    const auto play = [this](const Case& c, bool in_one_pass) {
        restore_start_up_state();
        refuse_banks = false;
        start(*find_card_profile(c.card));
        refused_from = c.refused_from;
        Outcome outcome;
        for (int frame = 0; frame < 3; ++frame) {
            refuse_banks = c.refused_from_frame >= 0 && frame >= c.refused_from_frame;
            // The first frame everywhere, then points over the blurred one, the border included;
            // black stripes give the blur blocks of zeros.
            for (int i = 0; i < FRAME_PIXELS; i += frame == 0 ? 1 : 97) {
                const bool black = (i / 700) % 3 == 0 && frame == 0;
                FrameBuffer[i] = black ? 0 : (static_cast<uint32_t>(i) * 2654435761u) & 0xFFFFFF;
            }
            for (int row = 0; row < SCREEN_HEIGHT; ++row) {
                FrameBuffer[row * SCREEN_WIDTH] = 0x808080 + static_cast<uint32_t>(row);
                FrameBuffer[row * SCREEN_WIDTH + SCREEN_WIDTH - 1] =
                    0x404040 + static_cast<uint32_t>(row);
            }
            if (in_one_pass) {
                present_and_blur_frame();
            } else {
                present_frame(FRAME_BYTES);
                blur_frame();
            }
        }
        const uint8_t* vram = machine().card().vram();
        outcome.display.assign(vram, vram + machine().card().vram_size());
        outcome.frame.assign(FrameBuffer, FrameBuffer + FRAME_PIXELS);
        outcome.positions = positions;
        outcome.linear = linear_presentation;
        return outcome;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome two_steps = play(c, false);
        const Outcome one_pass = play(c, true);
        EXPECT_TRUE(one_pass.display == two_steps.display);
        EXPECT_TRUE(one_pass.frame == two_steps.frame);
        EXPECT_EQ(one_pass.positions, two_steps.positions);
        EXPECT_EQ(one_pass.linear, two_steps.linear);
    }
}
#endif

} // namespace
