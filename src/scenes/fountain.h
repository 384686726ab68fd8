#pragma once

constexpr int FOUNTAIN_TABLE_SIZE = 256;
constexpr int FOUNTAIN_SLOTS = 10000;

// Looked up by ring index: outward push (inward beyond ring 40), spin and lift.
extern float SpinTable[FOUNTAIN_TABLE_SIZE];
extern float RadialPushTable[FOUNTAIN_TABLE_SIZE];
extern float LiftTable[FOUNTAIN_TABLE_SIZE];
// Looked up by angle, in 1/256 of a turn.
extern float FountainSineTable[FOUNTAIN_TABLE_SIZE];
extern float FountainCosineTable[FOUNTAIN_TABLE_SIZE];

// The fountain's particles, one slot per particle in each of five parallel arrays.
struct FountainParticleArrays {
    float radius[FOUNTAIN_SLOTS];
    float angle[FOUNTAIN_SLOTS];
    float height[FOUNTAIN_SLOTS];
    float radial_speed[FOUNTAIN_SLOTS];
    float vertical_speed[FOUNTAIN_SLOTS];
};
extern FountainParticleArrays FountainParticle;

void fountain_run();
void fountain_step();

// The pieces of a frame, for one particle at a time.
void fountain_build_tables();
void fountain_launch(int particle);
void fountain_move(int particle);
void fountain_plot(int particle);
