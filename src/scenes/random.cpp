#include "scenes/random.h"

uint32_t random_state = RANDOM_SEED;

int random_int() {
    random_state = random_state * 1103515245u + 12345u;
    return static_cast<int>((random_state >> 16) & 0x7FFF);
}
