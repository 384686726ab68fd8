#include "scenes/flow.h"

#include <cmath>
#include <numbers>

#include "driver/random.h"
#include "driver/tables.h"
#include "scenes/particles.h"
#include "video/frame_buffer.h"

float flow_angle = 0.0f;
int32_t flow_emit_index = 0;
float angle_scale = static_cast<float>(std::numbers::pi / 10.0);

namespace {
constexpr int BATCH = 15;
constexpr double SLOPE_SCALE = 0.001953125; // 1/512
// A particle is removed once it stands fewer than three pixels from an edge.
constexpr int MARGIN = 3;

bool on_screen(float x, float y) {
    return x > -1.0f && x < SCREEN_WIDTH && y > -1.0f && y < SCREEN_HEIGHT;
}

void emit(float ex, float ey) {
    for (int k = flow_emit_index; k < flow_emit_index + BATCH; ++k) {
        const auto direction = static_cast<float>(random_int() * 2 * 3.14159265358979 / 32000.0);
        if (k < 0 || k >= PARTICLE_POOL_SIZE) {
            continue;
        }
        Particle& particle = ParticlePool[k];
        particle.x = ex;
        particle.y = ey;
        particle.vx = static_cast<float>(0.1 * std::sin(static_cast<double>(direction)));
        particle.vy = static_cast<float>(0.1 * std::cos(static_cast<double>(direction)));
    }
    flow_emit_index += BATCH;
    if (flow_emit_index >= particle_limit - 20) {
        flow_emit_index = 0;
    }
}

void move(int k) {
    Particle& particle = ParticlePool[k];
    // The slope needs the pixel's left and upper neighbours inside the field; a particle standing
    // where they are not (it can only have been placed there from outside) is removed.
    if (!on_screen(particle.x, particle.y)) {
        particle.x = 0.0f;
        return;
    }
    const int p = static_cast<int>(particle.y) * SCREEN_WIDTH + static_cast<int>(particle.x);
    if (p < SCREEN_WIDTH) {
        particle.x = 0.0f;
        return;
    }
    particle.vx = static_cast<float>(static_cast<double>(particle.vx) +
                                     (PlasmaField[p] - PlasmaField[p - 1]) * SLOPE_SCALE);
    particle.vy =
        static_cast<float>(static_cast<double>(particle.vy) +
                           (PlasmaField[p] - PlasmaField[p - SCREEN_WIDTH]) * SLOPE_SCALE);
    particle.x = static_cast<float>(static_cast<double>(particle.x) + particle.vx);
    particle.y = static_cast<float>(static_cast<double>(particle.y) + particle.vy);
    // The real field never moves a particle a whole pixel in a frame, so it cannot leave the
    // screen from inside the area; a steeper one could, and is not drawn there.
    if (!on_screen(particle.x, particle.y)) {
        particle.x = 0.0f;
        return;
    }
    const auto column = static_cast<int>(particle.x);
    const auto row = static_cast<int>(particle.y);
    FrameBuffer[row * SCREEN_WIDTH + column] = ColourTable[k];
    if (column < MARGIN || column > SCREEN_WIDTH - 1 - MARGIN || row < MARGIN ||
        row > SCREEN_HEIGHT - 1 - MARGIN) {
        particle.x = 0.0f;
    }
}
} // namespace

void flow_step() {
    const double t = static_cast<double>(flow_angle) * angle_scale;
    const auto ex = static_cast<float>((std::sin(2.1235 * t) + std::cos(1.523 * t)) * 70.0 + 160.0);
    const auto ey = static_cast<float>((std::sin(3.24 * t) + std::cos(t)) * 40.0 + 100.0);
    flow_angle = static_cast<float>(static_cast<double>(flow_angle) + 0.03);

    emit(ex, ey);

    int end = particle_limit - 10;
    if (end > PARTICLE_POOL_SIZE) {
        end = PARTICLE_POOL_SIZE;
    }
    for (int k = 0; k < end; ++k) {
        if (ParticlePool[k].x > 0.0f) {
            move(k);
        }
    }
}
