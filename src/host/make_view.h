#pragma once
#include <memory>

#include "host/options/options.h"
#include "host/playback/view.h"

// The view the options ask for: the window or the terminal; none when headless. Throws
// HostError (69) when it cannot be opened.
std::unique_ptr<View> make_view(const Options& options);
