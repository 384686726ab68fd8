/*
 * Checks the fountain scene from the bottom up: first its lookup tables, then the launch, move and
 * plot of one particle, then a whole step, and last the run loop with its exits. Particles,
 * tables, frame buffer and random state are globals, so a test writes particle 0 and a seed, calls
 * the scene and reads the same globals back. The random state also tells which branch ran, since a
 * falling, a driven and a relaunched particle draw different counts of numbers. Floats are
 * compared exactly, so expected values narrow from double to float at chosen points.
 */
#include <algorithm>
#include <bit>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "host/input/keys.h"
#include "scenes/flow.h"
#include "scenes/fountain.h"
#include "scenes/particles.h"
#include "scenes/random.h"
#include "scenes/tables.h"
#include "show/show_state.h"
#include "support/interrupt_log.h"
#include "support/test_pc.h"

namespace {

// Entries listed by ranges of i, all values whole numbers.
struct Run {
    // Both ends are inclusive, so a single entry is written as {40, 40, 54}.
    int first, last;
    float value;
};

void expect_runs(const float* table, const std::vector<Run>& runs, const char* name) {
    for (const Run& run : runs) {
        for (int i = run.first; i <= run.last; ++i) {
            EXPECT_EQ(table[i], run.value) << name << "[" << i << "]";
        }
    }
}

// The tables are built once for the suite, while the frame is cleared before each test. Particle
// records and the random state carry over between tests, so a test sets what it depends on.
class Fountain : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        build_colour_table();
        fountain_build_tables();
    }
    void SetUp() override { clear_frame(); }

    // Puts particle 0 in a given state.
    static void place(float radius, float angle, float height, float radial_speed,
                      float vertical_speed) {
        FountainParticle.radius[0] = radius;
        FountainParticle.angle[0] = angle;
        FountainParticle.height[0] = height;
        FountainParticle.radial_speed[0] = radial_speed;
        FountainParticle.vertical_speed[0] = vertical_speed;
    }

  public:
    // The random state after `draws` more numbers.
    static uint32_t state_after(uint32_t state, int draws) {
        // Steps the generator without calling random_int, so the expected state is independent of
        // it; unsigned arithmetic wraps at 32 bits. From 1 the next state is 1103527590, whose
        // upper 16 bits are 16838, the first draw used in the expectations below. It is public
        // because FountainRun's test, which does not derive from this fixture, needs it too.
        for (int i = 0; i < draws; ++i) {
            state = state * 1103515245u + 12345u;
        }
        return state;
    }
};

TEST_F(Fountain, TablesHoldTheirListedValues) {
    expect_runs(SpinTable,
                {{0, 9, 1},
                 {10, 19, 2},
                 {20, 29, 7},
                 {30, 39, 20},
                 {40, 40, 54},
                 {41, 93, 20},
                 {94, 147, 7},
                 {148, 201, 2},
                 {202, 255, 1}},
                "SpinTable");
    // Entry 25 is 14: the square root of 225 is taken as a power through e^x and lands below 15.
    const float push[41] = {24, 24, 23, 23, 23, 22, 22, 22, 21, 21, 21, 20, 20, 20,
                            19, 19, 18, 18, 18, 17, 17, 16, 16, 15, 15, 14, 14, 13,
                            13, 12, 12, 11, 10, 10, 9,  8,  7,  6,  5,  3,  0};
    for (int i = 0; i <= 40; ++i) {
        EXPECT_EQ(RadialPushTable[i], push[i]) << "RadialPushTable[" << i << "]";
    }
    expect_runs(RadialPushTable, {{41, 43, -28}, {244, 255, -2}}, "RadialPushTable");
    expect_runs(LiftTable, {{0, 19, 0}, {20, 39, 1}, {40, 40, 16}, {41, 43, 18}, {204, 255, 1}},
                "LiftTable");
    // The entries between the listed runs are held only by order: from 41 on the push may only
    // rise, from -28 to -2, and the lift may only fall, from 18 to 1. A single entry out of line
    // fails here.
    for (int i = 42; i < 256; ++i) {
        EXPECT_LE(RadialPushTable[i - 1], RadialPushTable[i]) << i;
        EXPECT_GE(LiftTable[i - 1], LiftTable[i]) << i;
    }
    const struct {
        int i;
        uint32_t sine, cosine;
    } trig[] = {{0, 0x00000000, 0x3F800000},
                {64, std::bit_cast<uint32_t>(1.0f), std::bit_cast<uint32_t>(-4.37113883e-08f)},
                {128, std::bit_cast<uint32_t>(-8.74227766e-08f), std::bit_cast<uint32_t>(-1.0f)}};
    // Bits are compared because 0.0f == -0.0f would hide a wrong sign, and the tiny residues at 64
    // and 128 are part of the expected values.
    for (const auto& entry : trig) {
        EXPECT_EQ(std::bit_cast<uint32_t>(FountainSineTable[entry.i]), entry.sine) << entry.i;
        EXPECT_EQ(std::bit_cast<uint32_t>(FountainCosineTable[entry.i]), entry.cosine) << entry.i;
    }
}

// From seed 1 the first draw, 16838, gives radius 526.1875, and the second, 5758, gives an angle
// near 479.8. A launch may therefore start outside 256 in both.
TEST_F(Fountain, LaunchDrawsFourNumbers) {
    random_state = 1;
    fountain_launch(0);
    EXPECT_EQ(FountainParticle.radius[0], static_cast<float>(16838 * 0.03125));
    EXPECT_EQ(FountainParticle.angle[0], static_cast<float>(5758 / 12.0));
    EXPECT_EQ(FountainParticle.height[0], 0.0f);
    EXPECT_EQ(FountainParticle.vertical_speed[0], 0.0f);
    EXPECT_EQ(random_state, state_after(1, 4));
    // Rewinds to just after the second draw, so that random_int returns the third. The check of
    // the final state has to come first, as this overwrites it.
    random_state = state_after(1, 2);
    const int r3 = random_int();
    EXPECT_EQ(FountainParticle.radial_speed[0], static_cast<float>(r3 / 3280.0 - 5.0));
}

TEST_F(Fountain, ParticleOnRadius256RestsOnTheGround) {
    // The ring index is exactly 256 there: the falling branch, with no lift, every frame, and no
    // relaunch since the radius is not above 256. An angle of 256 is kept, not wrapped.
    place(256.0f, 256.0f, 0.0f, 1.5f, 0.0f);
    random_state = 7;
    for (int frame = 0; frame < 200; ++frame) {
        fountain_move(0);
        // The radial speed of 1.5 must have no effect in the falling branch, or the radius would
        // leave 256 on the first frame.
        ASSERT_EQ(FountainParticle.radius[0], 256.0f) << frame;
        ASSERT_EQ(FountainParticle.height[0], 0.0f) << frame;
        ASSERT_LE(FountainParticle.vertical_speed[0], 0.0f) << frame;
        ASSERT_EQ(FountainParticle.angle[0], 256.0f) << frame;
    }
    // An untouched state shows that falling draws nothing and that no relaunch, which takes four
    // draws, happened in the 200 frames.
    EXPECT_EQ(random_state, 7u);
    // Entry 0 of the angle tables: straight in front of the viewer, on the ground.
    fountain_plot(0);
    EXPECT_EQ(pixel_at(160, 199), ColourTable[0]);
}

struct RelaunchCase {
    const char* name;
    float radius, height, vertical_speed;
    int draws; // 1 in the driven branch, 4 for a relaunch
};

// The limit is strict: 149 + 1.0 gives 150 and stays, while 1.02 less 0.01 gives about 150.01 and
// relaunches. That second case counts the driven branch's draw plus the launch's four; a radius
// above 256 falls, draws nothing first, and so counts four.
TEST_F(Fountain, RelaunchesAboveHeight150OrRadius256) {
    // At height 149 and radius 10 the ring index is 1, where the lift is 0: the new vertical speed
    // is the old one less 0.01, and 1.01f - 0.01 rounds to exactly 1.
    const RelaunchCase cases[] = {
        {"lands exactly on 150", 10.0f, 149.0f, 1.01f, 1},
        {"lands above 150", 10.0f, 149.0f, 1.02f, 1 + 4},
        {"radius above 256 falls and is relaunched at once", 300.0f, 0.0f, 0.0f, 4},
        {"radius above 256 at height", 1000.0f, 50.0f, 0.0f, 4},
    };
    for (const RelaunchCase& c : cases) {
        place(c.radius, 3.0f, c.height, 0.0f, c.vertical_speed);
        random_state = 1;
        fountain_move(0);
        EXPECT_EQ(random_state, state_after(1, c.draws)) << c.name;
        if (c.draws == 1) {
            EXPECT_EQ(FountainParticle.height[0], 150.0f) << c.name;
        } else {
            EXPECT_EQ(FountainParticle.height[0], 0.0f) << c.name;
            EXPECT_EQ(FountainParticle.vertical_speed[0], 0.0f) << c.name;
        }
    }
}

TEST_F(Fountain, NegativeRadiusIsMirrored) {
    // Ring 1 at the ground pushes by 24 x 0.02, far too little against -5: the radius goes
    // below 0 and is turned round through the axis.
    place(1.0f, 10.0f, 0.0f, -5.0f, 0.0f);
    random_state = 1;
    fountain_move(0);
    // Traced: -5 + 0.48 + 0.0306 is about -4.489, so the radius crosses to about -3.489. Both
    // signs are then flipped, leaving radius 3.489 and an outward speed of 4.489.
    const auto speed = static_cast<float>(-5.0 + 24 * 0.02 + 16838 / 550000.0);
    const auto crossed = static_cast<float>(1.0 + speed);
    ASSERT_LT(crossed, 0.0f);
    EXPECT_EQ(FountainParticle.radius[0], -crossed);
    EXPECT_EQ(FountainParticle.radial_speed[0], -speed);
    const auto spun = static_cast<float>(10.0 + 1 * 0.07);
    // The sum is narrowed to float near 266, where floats lie further apart than near 10, so
    // taking 256 off again need not give back the exact starting value. The expectation repeats
    // both steps to get the same rounding.
    const auto turned = static_cast<float>(static_cast<double>(spun) + 256.0);
    EXPECT_EQ(FountainParticle.angle[0], static_cast<float>(static_cast<double>(turned) - 256.0));
}

// More than one turn is removed in a single move: 2730.5 is ten turns of 256 plus 170.5. Exactly
// 256 stays, as only larger angles are folded.
TEST_F(Fountain, AngleIsWrappedIntoRange) {
    const struct {
        float angle;
        float wrapped;
    } cases[] = {
        {256.0f, 256.0f}, {256.5f, 0.5f}, {2730.5f, 170.5f}, {-0.5f, 255.5f}, {0.0f, 0.0f}};
    for (const auto& c : cases) {
        place(256.0f, c.angle, 0.0f, 0.0f, 0.0f); // falling branch: the angle does not spin
        fountain_move(0);
        EXPECT_EQ(FountainParticle.angle[0], c.wrapped) << c.angle;
    }
}

struct PlotCase {
    const char* name;
    float radius, angle, height;
    int column, row; // -1: nothing drawn
};

// Row 199 is the ground and column 160 the axis. On the axis a height of 100 lifts the dot 133
// rows, to 66, and at a quarter turn a radius of 100 shifts it 33 columns, to 193. Depth shrinks
// to 0 at radius 600 behind, where a division has no usable result, and just short of it the
// quotient is too large to convert to an integer.
TEST_F(Fountain, ProjectsOntoTheScreen) {
    const PlotCase cases[] = {
        {"on the axis", 0.0f, 17.0f, 0.0f, 160, 199},
        {"angle above 256 folds like its remainder", 0.0f, 300.0f, 100.0f, 160, 66},
        {"a quarter turn to the right", 100.0f, 64.0f, 0.0f, 193, 199},
        {"behind the viewer, on the ground", 700.0f, 128.0f, 0.0f, 160, 199},
        {"in the eye: depth exactly 0", 600.0f, 128.0f, 10.0f, -1, -1},
        {"just in front of the eye: lift beyond any integer", 599.99994f, 128.0f, 1000.0f, -1, -1},
        {"above the screen", 0.0f, 0.0f, 150.1f, -1, -1},
    };
    for (const PlotCase& c : cases) {
        clear_frame();
        place(c.radius, c.angle, c.height, 0.0f, 0.0f);
        fountain_plot(0);
        // Counting the whole frame also catches a dot drawn in the wrong place, which looking at
        // one pixel would miss.
        int drawn = 0;
        for (uint32_t pixel : FrameBuffer) {
            drawn += pixel != 0;
        }
        if (c.column < 0) {
            EXPECT_EQ(drawn, 0) << c.name;
        } else {
            EXPECT_EQ(drawn, 1) << c.name;
            EXPECT_EQ(pixel_at(c.column, c.row), ColourTable[0]) << c.name;
        }
    }
}

TEST_F(Fountain, StepMovesAndDrawsTheFirst1024) {
    // Runs one past the 1024 that are stepped: record 1024 starts at radius 0 like the rest, so a
    // step that went too far would move it off 0.
    for (int p = 0; p <= 1024; ++p) {
        FountainParticle.radius[p] = 0.0f;
        FountainParticle.angle[p] = 0.0f;
        FountainParticle.height[p] = 0.0f;
        FountainParticle.radial_speed[p] = 0.0f;
        FountainParticle.vertical_speed[p] = 0.0f;
    }
    random_state = 1;
    // Both shared values start out different from what the step must set, so the checks below
    // can't pass on leftovers.
    particle_limit = 10000;
    angle_scale = 0.0f;
    fountain_step();
    EXPECT_EQ(particle_limit, 1024);
    EXPECT_EQ(std::bit_cast<uint32_t>(angle_scale), 0x3C490FDBu);
    // At radius 0 on the ground each particle takes the driven branch and draws once, hence 1024
    // draws.
    EXPECT_EQ(random_state, state_after(1, 1024));
    EXPECT_GT(FountainParticle.radius[1023], 0.0f);
    EXPECT_EQ(FountainParticle.radius[1024], 0.0f);
    // Puts back the values the run loop also leaves behind, since these globals outlive the test.
    particle_limit = 10000;
    angle_scale = std::bit_cast<float>(0x3EA0D97Cu);
}

uint32_t bits(float value) {
    return std::bit_cast<uint32_t>(value);
}

struct RunCase {
    const char* name;
    bool key_waiting;
    int frames;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name in place of the
// struct's raw bytes.
void PrintTo(const RunCase& c, std::ostream* out) {
    *out << c.name;
}

class FountainRun : public ::testing::TestWithParam<RunCase> {};

// However the loop ends, the flow scene gets back its particle count and angle scale.
TEST_P(FountainRun, RestoresTheSharedStateForTheFlowScene) {
    const RunCase& c = GetParam();
    TestPc pc;
    CpuRegisters mode;
    // Sets the video mode before the log is attached, so this call is not recorded.
    mode.set_ax(0x4F02);
    mode.set_bx(0x10F);
    pc.machine->interrupt(0x10, mode);
    if (c.key_waiting) {
        pc.machine->keyboard().strike(BIOS_KEY_SPACE);
    }
    InterruptLog video(*pc.machine, 0x10);
    build_colour_table();
    particle_limit = 10000;
    angle_scale = 0.5f;
    random_state = 99;
    fountain_run();
    const auto bank_selections =
        std::count_if(video.calls.begin(), video.calls.end(),
                      [](const CpuRegisters& r) { return r.ax() == 0x4F05; });
    // Each frame shown takes five bank selections: 550 frames make 2750, and a waiting key makes
    // none.
    EXPECT_EQ(bank_selections, 5 * c.frames) << c.name;
    EXPECT_EQ(particle_limit, 10000) << c.name;
    EXPECT_EQ(bits(angle_scale), 0x3EA0D97Cu) << c.name;
    // The retrace wait comes before the key check, so even a key already waiting costs one
    // retrace.
    EXPECT_EQ(pc.machine->card().retraces_begun(), c.key_waiting ? 1 : 550) << c.name;
    // Only this case has a fixed count of draws; once frames are played, it depends on which
    // particles are driven, fall or are relaunched.
    if (c.key_waiting) {
        // The tables were built and all 1025 particles launched: 4100 draws, no more.
        EXPECT_EQ(random_state, Fountain::state_after(99, 4100));
        EXPECT_EQ(RadialPushTable[25], 14.0f);
    }
}

INSTANTIATE_TEST_SUITE_P(Ends, FountainRun,
                         ::testing::Values(RunCase{"KeyWaiting", true, 0},
                                           RunCase{"NoKey", false, 550}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
