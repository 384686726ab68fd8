/*
 * Turns the picture in FrameBuffer into a grid of coloured particles that scatter and fall.
 * burst_init samples the picture into ParticlePool, so it must run before burst_step and while the
 * picture is still there. Each burst_step draws the particles that are on the screen, then moves
 * them all; nothing here erases their previous positions.
 */
#include "scenes/burst.h"

#include "platform/program_storage.h"
#include "scenes/random.h"
#include "video/frame_buffer.h"

Particle ParticlePool[PARTICLE_POOL_SIZE];
int32_t particle_limit = PARTICLE_POOL_SIZE;
PROGRAM_STORAGE(ParticlePool, particle_limit);

namespace {
constexpr int SAMPLE_SPACING = 3;
constexpr int BURST_PARTICLES = 7169; // every third column (107) times every third row (67)

float random_burst_speed() {
    // A draw of 16384 gives no motion; 17584 gives 0.1 pixel a step.
    return static_cast<float>(static_cast<double>(random_int() - 16384) / 12000.0);
}
} // namespace

void burst_init() {
    int k = 0;
    for (int column = 0; column < SCREEN_WIDTH; column += SAMPLE_SPACING) {
        for (int row = 0; row < SCREEN_HEIGHT; row += SAMPLE_SPACING) {
            Particle& particle = ParticlePool[k];
            particle.x = static_cast<float>(column);
            particle.y = static_cast<float>(row);
            particle.vx = random_burst_speed();
            particle.vy = random_burst_speed();
            particle.colour = FrameBuffer[row * SCREEN_WIDTH + column];
            ++k;
        }
    }
}

void burst_step() {
    for (int k = 0; k < BURST_PARTICLES; ++k) {
        Particle& particle = ParticlePool[k];
        // Truncation toward zero puts -1 < x < 320 in columns 0 to 319; comparing before the
        // conversion also keeps a far-off particle from overflowing it.
        if (particle.x > -1.0f && particle.x < SCREEN_WIDTH && particle.y > -1.0f &&
            particle.y < SCREEN_HEIGHT) {
            const auto column = static_cast<int>(particle.x);
            const auto row = static_cast<int>(particle.y);
            FrameBuffer[row * SCREEN_WIDTH + column] = particle.colour;
        }
        // Particles off the screen move too, so one thrown above the top can fall back into view.
        particle.x = static_cast<float>(static_cast<double>(particle.x) + particle.vx);
        particle.y = static_cast<float>(static_cast<double>(particle.y) + particle.vy);
        // Added after the move: from rest, y gains 0, then 0.1, then 0.2.
        particle.vy = static_cast<float>(static_cast<double>(particle.vy) + 0.1);
    }
}
