#pragma once
#include "host/options/options.h"

// Refuses two outputs that would be one file, however they are spelled (HostError, 64): one
// would take the place of the other. Checked before anything is made.
void check_distinct_outputs(const Options& options);
