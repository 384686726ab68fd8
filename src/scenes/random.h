#pragma once
#include <cstdint>

// The show's one pseudo-random sequence, never reseeded: every run is the same.
constexpr uint32_t RANDOM_SEED = 1;
extern uint32_t random_state;

int random_int();
