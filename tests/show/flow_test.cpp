#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <sstream>

#include <gtest/gtest.h>

#include "driver/start_up_state.h"
#include "scenes/flow.h"
#include "scenes/particles.h"
#include "scenes/random.h"
#include "scenes/tables.h"
#include "show/show_state.h"

namespace {

constexpr int FLOW_RECORDS = 9990;

class Flow : public ::testing::Test {
  protected:
    void SetUp() override {
        restore_start_up_state();
        build_plasma_field();
        build_colour_table();
        // What the show leaves for the first frame of the scene.
        for (Particle& particle : ParticlePool) {
            particle.x = -1.0f;
        }
        random_state = 12345;
    }

    static void flatten_field() {
        for (int32_t& height : PlasmaField) {
            height = 100;
        }
        build_field_slopes();
    }

    static int drawn_pixels() {
        int drawn = 0;
        for (uint32_t pixel : FrameBuffer) {
            drawn += pixel != 0;
        }
        return drawn;
    }
};

TEST_F(Flow, FirstFrameEmitsFifteenFromTheStartOfThePath) {
    const uint32_t seed = random_state;
    flow_step();
    EXPECT_EQ(flow_emit_index, 15);
    EXPECT_EQ(flow_angle, 0.03f);
    // At t = 0 the emitter is at (230, 140); record 0 took the first draw.
    random_state = seed;
    const auto direction = static_cast<float>(random_int() * 2 * 3.14159265358979 / 32000);
    const int p = 140 * 320 + 230;
    const auto vx = static_cast<float>(
        static_cast<double>(static_cast<float>(0.1 * std::sin(static_cast<double>(direction)))) +
        (PlasmaField[p] - PlasmaField[p - 1]) * 0.001953125);
    const auto vy = static_cast<float>(
        static_cast<double>(static_cast<float>(0.1 * std::cos(static_cast<double>(direction)))) +
        (PlasmaField[p] - PlasmaField[p - 320]) * 0.001953125);
    EXPECT_EQ(ParticlePool[0].vx, vx);
    EXPECT_EQ(ParticlePool[0].vy, vy);
    EXPECT_EQ(ParticlePool[0].x, static_cast<float>(230.0 + vx));
    EXPECT_EQ(ParticlePool[0].y, static_cast<float>(140.0 + vy));
    // They are drawn in record order, so each pixel shows the last record that landed on it.
    int last_on_pixel[FRAME_PIXELS];
    std::fill(std::begin(last_on_pixel), std::end(last_on_pixel), -1);
    for (int k = 0; k < 15; ++k) {
        const Particle& particle = ParticlePool[k];
        ASSERT_GT(particle.x, 229.0f) << k;
        ASSERT_LT(particle.x, 231.0f) << k;
        ASSERT_GT(particle.y, 139.0f) << k;
        ASSERT_LT(particle.y, 141.0f) << k;
        last_on_pixel[static_cast<int>(particle.y) * 320 + static_cast<int>(particle.x)] = k;
    }
    for (int i = 0; i < FRAME_PIXELS; ++i) {
        ASSERT_EQ(FrameBuffer[i], last_on_pixel[i] < 0 ? 0 : ColourTable[last_on_pixel[i]]) << i;
    }
    EXPECT_EQ(ParticlePool[15].x, -1.0f);
    // Fifteen draws per frame, no more.
    random_state = seed;
    for (int i = 0; i < 15; ++i) {
        random_int();
    }
    const uint32_t after_fifteen = random_state;
    random_state = seed;
    flow_angle = 0.0f;
    flow_emit_index = 0;
    flow_step();
    EXPECT_EQ(random_state, after_fifteen);
}

TEST_F(Flow, EmitterRingWrapsAfterRecord9975) {
    // The records after the ring are never touched, even when they look alive.
    for (int k = FLOW_RECORDS; k < PARTICLE_POOL_SIZE; ++k) {
        ParticlePool[k] = Particle{50.0f, 50.0f, 0.5f, 0.5f, 7};
    }
    flow_emit_index = 9960;
    flow_step();
    EXPECT_EQ(flow_emit_index, 9975);
    flow_step();
    EXPECT_EQ(flow_emit_index, 0);
    for (int k = 9975; k < FLOW_RECORDS; ++k) {
        EXPECT_GT(ParticlePool[k].x, 0.0f) << k;
    }
    for (int k = FLOW_RECORDS; k < PARTICLE_POOL_SIZE; ++k) {
        EXPECT_EQ(ParticlePool[k].x, 50.0f) << k;
        EXPECT_EQ(ParticlePool[k].vx, 0.5f) << k;
    }
}

struct EdgeCase {
    float x, y, vx, vy;
    int column, row;
    bool survives;
};

TEST_F(Flow, ParticleLeavingTheInnerAreaIsDrawnOnceThenDead) {
    flatten_field(); // no slope: the particle moves by its own speed
    const EdgeCase cases[] = {
        {3.5f, 100.5f, -0.6f, 0.0f, 2, 100, false},    {3.5f, 100.5f, -0.4f, 0.0f, 3, 100, true},
        {316.5f, 100.5f, 0.6f, 0.0f, 317, 100, false}, {316.5f, 100.5f, 0.4f, 0.0f, 316, 100, true},
        {100.5f, 3.5f, 0.0f, -0.6f, 100, 2, false},    {100.5f, 3.5f, 0.0f, -0.4f, 100, 3, true},
        {100.5f, 196.5f, 0.0f, 0.6f, 100, 197, false}, {100.5f, 196.5f, 0.0f, 0.4f, 100, 196, true},
    };
    for (const EdgeCase& c : cases) {
        SetUp();
        flatten_field();
        flow_emit_index = 5000; // the batch lands far from record 0
        ParticlePool[0] = Particle{c.x, c.y, c.vx, c.vy, 0};
        flow_step();
        EXPECT_EQ(pixel_at(c.column, c.row), ColourTable[0]) << c.column << ", " << c.row;
        EXPECT_EQ(ParticlePool[0].x > 0.0f, c.survives) << c.column << ", " << c.row;
        // Removal only clears x.
        EXPECT_EQ(ParticlePool[0].vx, c.vx);
        EXPECT_EQ(ParticlePool[0].y, static_cast<float>(c.y + c.vy));
        if (!c.survives) {
            clear_frame();
            flow_step();
            for (int i = 0; i < FRAME_PIXELS; ++i) {
                ASSERT_NE(FrameBuffer[i], ColourTable[0]) << c.column << ", " << c.row;
            }
        }
    }
}

TEST_F(Flow, DeadRecordsStayUntouched) {
    ParticlePool[100] = Particle{0.0f, 50.0f, 3.0f, 4.0f, 9};
    ParticlePool[101] = Particle{-1.0f, -7.0f, 1e30f, -1e30f, 9};
    flow_step();
    EXPECT_EQ(ParticlePool[100].y, 50.0f);
    EXPECT_EQ(ParticlePool[100].vx, 3.0f);
    EXPECT_EQ(ParticlePool[101].x, -1.0f);
    EXPECT_EQ(ParticlePool[101].vx, 1e30f);
}

struct StrayCase {
    const char* name;
    float x, y, vx, vy;
};

// None of these can come from the real field and emitter; none may read or write outside the
// tables, and none is drawn.
TEST_F(Flow, StrayPositionsAreRemovedWithoutDrawing) {
    const StrayCase cases[] = {
        {"starts in row 0: no row above to take the slope from", 100.0f, 0.5f, 0.0f, 0.0f},
        {"starts above the image", 100.0f, -50.0f, 0.0f, 0.0f},
        {"starts below the image", 100.0f, 250.0f, 0.0f, 0.0f},
        {"starts right of the image", 400.0f, 100.0f, 0.0f, 0.0f},
        {"starts far off", 3e9f, 3e9f, 0.0f, 0.0f},
        {"jumps past the right edge", 310.0f, 100.0f, 50.0f, 0.0f},
        {"jumps past the bottom edge", 100.0f, 190.0f, 0.0f, 50.0f},
        {"jumps above the top", 100.0f, 10.0f, 0.0f, -50.0f},
        {"jumps to a huge position", 100.0f, 100.0f, 1e20f, 1e20f},
    };
    for (const StrayCase& c : cases) {
        SetUp();
        flow_emit_index = 5000;
        ParticlePool[0] = Particle{c.x, c.y, c.vx, c.vy, 0};
        flow_step();
        for (int i = 0; i < FRAME_PIXELS; ++i) {
            ASSERT_NE(FrameBuffer[i], ColourTable[0]) << c.name << ": index " << i;
        }
        EXPECT_EQ(ParticlePool[0].x, 0.0f) << c.name;
    }
}

// The bounds as plain float comparisons, for one record on a flat field (where a move adds the
// velocity and nothing else): which pixel it is drawn on (-1 for none), and its record after.
struct Outcome {
    int pixel;
    Particle record;
};

Outcome straightforward_step(Particle p) {
    if (!(p.x > 0.0f)) {
        return {-1, p};
    }
    if (!(p.x < 320.0f && p.y >= 1.0f && p.y < 200.0f)) {
        p.x = 0.0f;
        return {-1, p};
    }
    p.x = p.x + p.vx;
    p.y = p.y + p.vy;
    if (p.x >= 3.0f && p.x < 317.0f && p.y >= 3.0f && p.y < 197.0f) {
        return {static_cast<int>(p.y) * 320 + static_cast<int>(p.x), p};
    }
    int pixel = -1;
    if (p.x > -1.0f && p.x < 320.0f && p.y > -1.0f && p.y < 200.0f) {
        pixel = static_cast<int>(p.y) * 320 + static_cast<int>(p.x);
    }
    p.x = 0.0f;
    return {pixel, p};
}

bool same_bits(float a, float b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Positions on, just inside and just outside every bound the scene tests, and values no
// comparison holds for.
TEST_F(Flow, BoundsHoldOnEveryEdgeAndForNonFiniteValues) {
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();
    const auto below = [](float v) { return std::nextafter(v, -inf); };
    const auto above = [](float v) { return std::nextafter(v, inf); };
    const float tiny = std::numeric_limits<float>::denorm_min();
    const Particle cases[] = {
        // Whether the record is live and may move.
        {0.0f, 100.0f, 1.0f, 0.0f, 0},
        {-0.0f, 100.0f, 1.0f, 0.0f, 0},
        {tiny, 100.0f, 5.0f, 0.0f, 0},
        {below(320.0f), 100.0f, -5.0f, 0.0f, 0},
        {320.0f, 100.0f, -5.0f, 0.0f, 0},
        {inf, 100.0f, 0.0f, 0.0f, 0},
        {nan, 100.0f, 0.0f, 0.0f, 0},
        {-nan, 100.0f, 0.0f, 0.0f, 0},
        {100.0f, 1.0f, 0.0f, 5.0f, 0},
        {100.0f, below(1.0f), 0.0f, 5.0f, 0},
        {100.0f, below(200.0f), 0.0f, -5.0f, 0},
        {100.0f, 200.0f, 0.0f, -5.0f, 0},
        {100.0f, nan, 0.0f, 0.0f, 0},
        {100.0f, -inf, 0.0f, 0.0f, 0},
        {100.0f, -0.0f, 0.0f, 5.0f, 0},
        // Where it lands: the inner area, the screen around it, and beyond.
        {10.0f, 100.0f, -7.0f, 0.0f, 0},
        {10.0f, 100.0f, below(-7.0f), 0.0f, 0},
        {300.0f, 100.0f, 17.0f, 0.0f, 0},
        {300.0f, 100.0f, below(17.0f), 0.0f, 0},
        {100.0f, 10.0f, 0.0f, -7.0f, 0},
        {100.0f, 10.0f, 0.0f, below(-7.0f), 0},
        {100.0f, 190.0f, 0.0f, 7.0f, 0},
        {100.0f, 190.0f, 0.0f, below(7.0f), 0},
        {10.0f, 100.0f, -11.0f, 0.0f, 0},
        {10.0f, 100.0f, above(-11.0f), 0.0f, 0},
        {300.0f, 100.0f, 20.0f, 0.0f, 0},
        {100.0f, 10.0f, 0.0f, -11.0f, 0},
        {100.0f, 10.0f, 0.0f, above(-11.0f), 0},
        {100.0f, 190.0f, 0.0f, 10.0f, 0},
        {100.0f, 190.0f, 0.0f, below(10.0f), 0},
        {100.0f, 100.0f, nan, 0.0f, 0},
        {100.0f, 100.0f, 0.0f, -inf, 0},
        {100.0f, 100.0f, inf, 0.0f, 0},
    };
    for (const Particle& c : cases) {
        SetUp();
        flatten_field();
        flow_emit_index = 5000; // the batch lands far from record 0
        ParticlePool[0] = c;
        flow_step();
        const Outcome expected = straightforward_step(c);
        std::ostringstream name;
        name << "x " << c.x << ", y " << c.y << ", vx " << c.vx << ", vy " << c.vy;
        for (int i = 0; i < FRAME_PIXELS; ++i) {
            ASSERT_EQ(FrameBuffer[i] == ColourTable[0], i == expected.pixel)
                << name.str() << ": index " << i;
        }
        const Particle& after = ParticlePool[0];
        EXPECT_TRUE(
            same_bits(after.x, expected.record.x) && same_bits(after.y, expected.record.y) &&
            same_bits(after.vx, expected.record.vx) && same_bits(after.vy, expected.record.vy))
            << name.str() << ": became " << after.x << ", " << after.y << ", " << after.vx << ", "
            << after.vy;
    }
}

TEST_F(Flow, SteepFieldThrowsParticlesOffWithoutStrayWrites) {
    // Alternating cliffs as high as the heights go: the differences do not fit 32 bits, and every
    // slope throws a particle millions of pixels.
    for (int i = 0; i < 320 * 200; ++i) {
        PlasmaField[i] = (i % 2 == 0) ? INT32_MAX : INT32_MIN;
    }
    build_field_slopes();
    for (int frame = 0; frame < 3; ++frame) {
        flow_step();
    }
    EXPECT_EQ(drawn_pixels(), 0);
    for (int k = 0; k < 45; ++k) {
        EXPECT_EQ(ParticlePool[k].x, 0.0f) << k;
    }
}

} // namespace
