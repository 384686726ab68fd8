#include "scenes/random.h"

#include "platform/program_storage.h"

uint32_t random_state = RANDOM_SEED;
PROGRAM_STORAGE(random_state);

int random_int() {
    random_state = random_state * 1103515245u + 12345u;
    return static_cast<int>((random_state >> 16) & 0x7FFF);
}
