#pragma once
#include <memory>

#include "host/image/pixel_size.h"
#include "host/playback/view.h"

// The terminal as a view; throws HostError (69) when standard output is not a terminal. Named
// here apart from the terminal's own calls, so that what opens it compiles where there are none.
std::unique_ptr<View> open_terminal(Ratio aspect);
