#pragma once
#include <cstdint>

// The show's one pseudo-random sequence, never reseeded: every run is the same.
extern uint32_t random_state;

int random_int();
