/*
 * Declares a fixed particle pool and a limit that scenes change while running.
 */
#pragma once
#include <cstdint>

struct Particle {
    float x;
    float y;
    float vx;
    float vy;
    uint32_t colour;
};

constexpr int PARTICLE_POOL_SIZE = 10000;

extern Particle ParticlePool[PARTICLE_POOL_SIZE];
extern int32_t particle_limit;
