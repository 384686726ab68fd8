#pragma once
#include <cstdint>

// The show's one pseudo-random sequence, never reseeded: every run is the same.
constexpr uint32_t RANDOM_SEED = 1;
extern uint32_t random_state;

// Inline: the fountain draws once a particle, and a call each time would stand between them.
inline int random_int() {
    random_state = random_state * 1103515245u + 12345u;
    return static_cast<int>((random_state >> 16) & 0x7FFF);
}
