#pragma once
#include "host/options/options.h"

// Refuses what the command line asks of a part this build leaves out (core/features.h): the
// window's options, or no view at all, and the PNG pictures are usage errors (HostError, 64);
// a ROM video BIOS is a service missing (69).
void refuse_parts_left_out(const Options& options);
