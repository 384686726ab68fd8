#include "scenes/fountain.h"

#include <cmath>
#include <cstdint>
#include <numbers>

#include "platform/program_storage.h"
#include "scenes/flow.h"
#include "scenes/particles.h"
#include "scenes/random.h"
#include "scenes/tables.h"
#include "video/frame_buffer.h"
#include "video/play_frames.h"

float SpinTable[FOUNTAIN_TABLE_SIZE];
float RadialPushTable[FOUNTAIN_TABLE_SIZE];
float LiftTable[FOUNTAIN_TABLE_SIZE];
float FountainSineTable[FOUNTAIN_TABLE_SIZE];
float FountainCosineTable[FOUNTAIN_TABLE_SIZE];
FountainParticleArrays FountainParticle;
PROGRAM_STORAGE(SpinTable, RadialPushTable, LiftTable, FountainSineTable, FountainCosineTable,
                FountainParticle);

namespace {
constexpr int FOUNTAIN_PARTICLES = 1024;
constexpr int FOUNTAIN_FRAMES = 550;
constexpr auto PI_OVER_256 = static_cast<float>(std::numbers::pi / 256.0);
constexpr auto PI_OVER_128 = static_cast<float>(std::numbers::pi / 128.0);
constexpr int PUSH_RING = 40; // the ring where the push changes sign

// e^y the way the x87 computes it with its precision control at 53 bits: as 2^(y log2 e), the
// product rounded to double. It differs from the C library's exp in the last bit now and then,
// and the tables were made with it: (600 - 15 x 25)^0.5 comes out just below 15, so it truncates
// to 14. Powers are e^(y ln x) the same way.
double x87_exp(double y) {
    return std::exp2(y * std::numbers::log2e);
}

double x87_pow(double base, double exponent) {
    return x87_exp(exponent * std::log(base));
}

bool fits_int32(double value) {
    return value > -2147483649.0 && value < 2147483648.0;
}
} // namespace

void fountain_build_tables() {
    for (int i = 0; i < FOUNTAIN_TABLE_SIZE; ++i) {
        if (i > PUSH_RING) {
            SpinTable[i] = static_cast<float>(static_cast<int>(x87_exp((255 - i) / 54)));
            RadialPushTable[i] = static_cast<float>(2 - 300 / (i / 4));
            LiftTable[i] = static_cast<float>(200 / (i / 4) - 2);
        } else {
            SpinTable[i] = static_cast<float>(static_cast<int>(x87_exp(i / 10)));
            RadialPushTable[i] = static_cast<float>(static_cast<int>(x87_pow(600 - 15 * i, 0.5)));
            LiftTable[i] = static_cast<float>(static_cast<int>(x87_pow(i / 20, 4.0)));
        }
        FountainSineTable[i] = static_cast<float>(std::sin(i * static_cast<double>(PI_OVER_128)));
        FountainCosineTable[i] = static_cast<float>(std::cos(i * static_cast<double>(PI_OVER_128)));
    }
}

void fountain_launch(int particle) {
    const int r1 = random_int();
    const int r2 = random_int();
    const int r3 = random_int();
    random_int(); // drawn and never used: the sequence of the later draws depends on it
    FountainParticle.radius[particle] = static_cast<float>(r1 * 0.03125);
    FountainParticle.angle[particle] = static_cast<float>(r2 / 12.0);
    FountainParticle.height[particle] = 0.0f;
    FountainParticle.radial_speed[particle] = static_cast<float>(r3 / 3280.0 - 5.0);
    FountainParticle.vertical_speed[particle] = 0.0f;
}

namespace {
// Inline in the frame's loops; fountain_move() and fountain_plot() are these for one particle.
// The ring a particle stands on, from its radius shrunk by its height: the same for every
// particle and independent of the random draws, so a frame forms them all first.
[[gnu::always_inline]] inline double ring_of(float radius, float height) {
    const double descent = (250.0 - height) / 250.0;
    const auto shrink = static_cast<float>(descent * descent);
    return static_cast<double>(radius) * shrink;
}

[[gnu::always_inline]] inline void move_particle(int particle, double ring) {
    float& radius = FountainParticle.radius[particle];
    float& angle = FountainParticle.angle[particle];
    float& height = FountainParticle.height[particle];
    float& radial_speed = FountainParticle.radial_speed[particle];
    float& vertical_speed = FountainParticle.vertical_speed[particle];

    // The ring index is only formed once it is known to fit the tables.
    if (ring > -1.0 && ring < FOUNTAIN_TABLE_SIZE && height < 1000.0f) {
        const auto k = static_cast<int>(ring);
        const int r = random_int();
        radial_speed = static_cast<float>(static_cast<double>(radial_speed) +
                                          RadialPushTable[k] * 0.02 + r / 550000.0);
        radius = static_cast<float>(static_cast<double>(radius) + radial_speed);
        angle = static_cast<float>(static_cast<double>(angle) + SpinTable[k] * 0.07);
        vertical_speed =
            static_cast<float>(static_cast<double>(vertical_speed) + LiftTable[k] * 0.003 - 0.01);
        height = static_cast<float>(static_cast<double>(height) + vertical_speed);
    } else {
        // Beyond the last ring there is no lift. A particle resting exactly on radius 256 comes
        // here every frame; a lift of 30 or more would raise it.
        double lift = 0.0;
        if (ring > -1.0 && ring < FOUNTAIN_TABLE_SIZE) {
            lift = LiftTable[static_cast<int>(ring)];
        }
        height = static_cast<float>(static_cast<double>(height) + vertical_speed);
        vertical_speed =
            static_cast<float>(static_cast<double>(vertical_speed) + 0.01 * lift - 0.3);
    }
    // Selections rather than branches: which particles rest on the ground or cross the axis
    // varies from one to the next.
    vertical_speed = vertical_speed > 2.0f ? 2.0f : vertical_speed;
    const bool grounded = height < 0.0f;
    height = grounded ? 0.0f : height;
    vertical_speed = grounded ? 0.0f : vertical_speed;
    const bool mirrored = radius < 0.0f;
    const auto turned = static_cast<float>(static_cast<double>(angle) + 256.0);
    radius = mirrored ? -radius : radius;
    angle = mirrored ? turned : angle;
    radial_speed = mirrored ? -radial_speed : radial_speed;
    while (angle > 256.0f) {
        angle = static_cast<float>(static_cast<double>(angle) - 256.0);
    }
    while (angle < 0.0f) {
        angle = static_cast<float>(static_cast<double>(angle) + 256.0);
    }
    if (height > 150.0f || radius > 256.0f) {
        fountain_launch(particle);
    }
}

[[gnu::always_inline]] inline void plot_particle(int particle) {
    const float radius = FountainParticle.radius[particle];
    const double angle = FountainParticle.angle[particle];
    if (!fits_int32(angle)) {
        return;
    }
    const int j = static_cast<int32_t>(angle) & 255;
    const auto x = static_cast<float>(FountainSineTable[j] * static_cast<double>(radius));
    const auto depth =
        static_cast<float>(FountainCosineTable[j] * static_cast<double>(radius) + 600.0);
    if (depth == 0.0f) {
        return;
    }
    const double across = static_cast<double>(x) / depth * 200.0;
    const double up = static_cast<double>(FountainParticle.height[particle]) / depth * 800.0;
    if (!fits_int32(across) || !fits_int32(up)) {
        return;
    }
    const int64_t column = static_cast<int64_t>(static_cast<int32_t>(across)) + 160;
    const auto lift = static_cast<int32_t>(up);
    if (column >= 0 && column < SCREEN_WIDTH && lift >= 0 && lift < SCREEN_HEIGHT) {
        FrameBuffer[(SCREEN_HEIGHT - 1 - lift) * SCREEN_WIDTH + column] = ColourTable[particle];
    }
}

} // namespace

void fountain_move(int particle) {
    move_particle(particle,
                  ring_of(FountainParticle.radius[particle], FountainParticle.height[particle]));
}

void fountain_plot(int particle) {
    plot_particle(particle);
}

void fountain_step() {
    particle_limit = FOUNTAIN_PARTICLES;
    angle_scale = PI_OVER_256;
    // All moves, then all plots: a plot reads only its own particle and writes only FrameBuffer,
    // which no move reads, so this is the same as moving and plotting each particle in turn, and
    // the two shorter loops keep more particles in flight.
    double rings[FOUNTAIN_PARTICLES];
    for (int particle = 0; particle < particle_limit; ++particle) {
        rings[particle] =
            ring_of(FountainParticle.radius[particle], FountainParticle.height[particle]);
    }
    for (int particle = 0; particle < particle_limit; ++particle) {
        move_particle(particle, rings[particle]);
    }
    for (int particle = 0; particle < particle_limit; ++particle) {
        plot_particle(particle);
    }
}

void fountain_run() {
    particle_limit = FOUNTAIN_PARTICLES;
    angle_scale = PI_OVER_256;
    fountain_build_tables();
    for (int particle = 0; particle <= particle_limit; ++particle) {
        fountain_launch(particle);
    }
    play_frames(fountain_step, FOUNTAIN_FRAMES);
    angle_scale = FLOW_ANGLE_SCALE;
    particle_limit = PARTICLE_POOL_SIZE;
}
