/*
 * Runs the burst scene against its seeding, drawing and motion rules. The fixture renders the
 * fractal and seeds the particles from it; the tests then read ParticlePool, call burst_step and
 * compare FrameBuffer or the records with values worked out separately. The picture, the pool and
 * random_state are globals, so the fixture sets them up afresh before each test.
 */
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "scenes/burst.h"
#include "scenes/random.h"
#include "show/show_state.h"
#include "support/test_pc.h"

namespace {

// 107 columns (0 to 318 in steps of 3) times 67 rows (0 to 198 in steps of 3).
constexpr int BURST_PARTICLES = 7169;

class Burst : public ::testing::Test {
  protected:
    TestPc pc; // for the picture's key checks
    // The fractal must be in the frame before burst_init, which takes the particle colours from
    // it, and random_state must be set before the speeds are drawn.
    void SetUp() override {
        use_standard_mode();
        clear_frame();
        render_show_fractal();
        random_state = 1; // the burst makes the show's first draws
        burst_init();
    }
};

TEST_F(Burst, SeedsEveryThirdPixelColumnByColumn) {
    const struct {
        int k;
        float vx, vy;
    } first[] = {
        {0, static_cast<float>((16838 - 16384) / 12000.0), static_cast<float>(-0.8855)},
        {1, static_cast<float>(-0.5225833333333333), static_cast<float>(0.09425)},
    };
    for (const auto& record : first) {
        EXPECT_EQ(ParticlePool[record.k].vx, record.vx) << record.k;
        EXPECT_EQ(ParticlePool[record.k].vy, record.vy) << record.k;
    }
    EXPECT_EQ(ParticlePool[0].colour, 0x000000E8u);
    for (int k = 0; k < BURST_PARTICLES; ++k) {
        // The row runs fastest: k = 66 is column 0, row 198, and k = 67 starts column 3 at row 0.
        const int column = 3 * (k / 67);
        const int row = 3 * (k % 67);
        ASSERT_EQ(ParticlePool[k].x, static_cast<float>(column)) << k;
        ASSERT_EQ(ParticlePool[k].y, static_cast<float>(row)) << k;
        ASSERT_EQ(ParticlePool[k].colour, pixel_at(column, row)) << k;
    }
    EXPECT_EQ(ParticlePool[BURST_PARTICLES - 1].x, 318.0f);
    EXPECT_EQ(ParticlePool[BURST_PARTICLES - 1].y, 198.0f);
    // 14338 draws were taken.
    uint32_t state = 1;
    // Two draws for each particle, one per speed component. Comparing the final state catches a
    // draw too many or too few.
    for (int i = 0; i < 2 * BURST_PARTICLES; ++i) {
        state = state * 1103515245u + 12345u;
    }
    EXPECT_EQ(random_state, state);
}

// Every frame, each particle on the screen must show at its pixel unless a later record covers
// it; nothing else may be drawn.
TEST_F(Burst, DrawsTheParticlesOnScreenLastIndexOnTop) {
    // Unique colours make the drawn particle identifiable.
    for (int k = 0; k < BURST_PARTICLES; ++k) {
        // Counted from 1, since 0 stands for an empty pixel in the expected frame.
        ParticlePool[k].colour = static_cast<uint32_t>(k + 1);
    }
    std::vector<int> drawn_per_call;
    bool shared_pixel_seen = false;
    for (int call = 1; call <= 100; ++call) {
        std::vector<uint32_t> expected(FRAME_PIXELS, 0);
        int on_screen = 0;
        // The expected frame is built before burst_step, because the step draws the positions it
        // finds and moves the particles for the next call.
        for (int k = 0; k < BURST_PARTICLES; ++k) {
            const double x = ParticlePool[k].x;
            const double y = ParticlePool[k].y;
            // The cast truncates towards zero, so a coordinate between -1 and 0 still lands on
            // pixel 0; hence the bounds at -1.
            if (x > -1.0 && x < 320.0 && y > -1.0 && y < 200.0) {
                uint32_t& pixel = expected[static_cast<int>(y) * 320 + static_cast<int>(x)];
                shared_pixel_seen = shared_pixel_seen || pixel != 0;
                pixel = static_cast<uint32_t>(k + 1);
                ++on_screen;
            }
        }
        clear_frame();
        burst_step();
        for (int i = 0; i < FRAME_PIXELS; ++i) {
            ASSERT_EQ(FrameBuffer[i], expected[i]) << "call " << call << ", index " << i;
        }
        drawn_per_call.push_back(on_screen);
        if (call <= 2) {
            // Record 0 still truncates to (0, 0): its y is -0.8855 in the second frame.
            EXPECT_EQ(FrameBuffer[0], 1u) << "call " << call;
        }
    }
    EXPECT_EQ(drawn_per_call[0], BURST_PARTICLES);
    EXPECT_EQ(drawn_per_call[1], 7155);
    EXPECT_GT(drawn_per_call[78], 0);
    for (int call = 80; call <= 100; ++call) {
        EXPECT_EQ(drawn_per_call[call - 1], 0) << "call " << call;
    }
    // Without two particles on one pixel the drawing order would go untested.
    EXPECT_TRUE(shared_pixel_seen);
}

TEST_F(Burst, MovesWithTheSpeedFromBeforeThePull) {
    const Particle before = ParticlePool[0];
    burst_step();
    EXPECT_EQ(ParticlePool[0].x, before.x + before.vx);
    EXPECT_EQ(ParticlePool[0].y, before.y + before.vy);
    // The sum is formed in double and then rounded to float; adding in float could differ in the
    // last bit.
    EXPECT_EQ(ParticlePool[0].vy, static_cast<float>(static_cast<double>(before.vy) + 0.1));
    EXPECT_EQ(ParticlePool[0].vx, before.vx);
}

} // namespace
