/*
 * Call burst_init once to sample the picture, then burst_step repeatedly.
 */
#pragma once
#include "scenes/particles.h"

void burst_init();
void burst_step();
