/*
 * Defines the single state word that each random_int() call advances.
 */
#include "scenes/random.h"

#include "platform/program_storage.h"

uint32_t random_state = RANDOM_SEED;
PROGRAM_STORAGE(random_state);
