#include "scenes/flow.h"

#include <cmath>

#include "scenes/particles.h"
#include "scenes/random.h"
#include "scenes/tables.h"
#include "video/frame_buffer.h"

float flow_angle = 0.0f;
int32_t flow_emit_index = 0;
float angle_scale = FLOW_ANGLE_SCALE;

namespace {
constexpr int BATCH = 15;
constexpr double SLOPE_SCALE = 0.001953125; // 1/512
// A particle is removed once it stands fewer than three pixels from an edge.
constexpr int MARGIN = 3;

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

// Field heights are subtracted in double: exact for any pair of 32-bit heights, where an
// integer difference of a much steeper field could overflow.
double slope(int p, int neighbour) {
    return static_cast<double>(PlasmaField[p]) - PlasmaField[neighbour];
}

// Records moved in this frame, in index order: they are drawn in a second pass.
int32_t moved_records[PARTICLE_POOL_SIZE];

// Returns false when the particle had to be removed before it could move.
bool move(int k) {
    Particle& particle = ParticlePool[k];
    // The slope needs the left and upper neighbours of the pixel inside the field: rows 1 to 199
    // have them. A particle standing anywhere else can only have been placed there from outside;
    // it is removed.
    if (!(particle.x < SCREEN_WIDTH && particle.y >= 1.0f && particle.y < SCREEN_HEIGHT)) {
        particle.x = 0.0f;
        return false;
    }
    const int p = static_cast<int>(particle.y) * SCREEN_WIDTH + static_cast<int>(particle.x);
    particle.vx =
        static_cast<float>(static_cast<double>(particle.vx) + slope(p, p - 1) * SLOPE_SCALE);
    particle.vy = static_cast<float>(static_cast<double>(particle.vy) +
                                     slope(p, p - SCREEN_WIDTH) * SLOPE_SCALE);
    particle.x = static_cast<float>(static_cast<double>(particle.x) + particle.vx);
    particle.y = static_cast<float>(static_cast<double>(particle.y) + particle.vy);
    return true;
}

void draw(int k) {
    Particle& particle = ParticlePool[k];
    const float x = particle.x;
    const float y = particle.y;
    // Inside the area, columns and rows 3 to 316 and 3 to 196, the particle lives on.
    if (x >= MARGIN && x < SCREEN_WIDTH - MARGIN && y >= MARGIN && y < SCREEN_HEIGHT - MARGIN) {
        FrameBuffer[static_cast<int>(y) * SCREEN_WIDTH + static_cast<int>(x)] = ColourTable[k];
        return;
    }
    // It has left the area: drawn once where it stands, then dead. The real field never moves a
    // particle a whole pixel in a frame, so it is always still on the screen; after a jump over
    // a steeper field it may not be, and is not drawn.
    if (x > -1.0f && x < SCREEN_WIDTH && y > -1.0f && y < SCREEN_HEIGHT) {
        FrameBuffer[static_cast<int>(y) * SCREEN_WIDTH + static_cast<int>(x)] = ColourTable[k];
    }
    particle.x = 0.0f;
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
    // Every move, then every drawing, each in index order: a move reads and writes only its own
    // record and no move reads FrameBuffer, so this is the same as moving and drawing each record
    // in turn, and the two shorter loops keep more particles in flight.
    int moved = 0;
    for (int k = 0; k < end; ++k) {
        if (ParticlePool[k].x > 0.0f && move(k)) {
            moved_records[moved] = k;
            ++moved;
        }
    }
    for (int i = 0; i < moved; ++i) {
        draw(moved_records[i]);
    }
}
