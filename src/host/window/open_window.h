#pragma once
#include <memory>

#include "host/image/pixel_size.h"
#include "host/playback/view.h"

struct WindowSettings {
    PixelSize size{960, 720};
    bool fullscreen = false;
    bool integer_scale = false;
    Ratio aspect{4, 3};
    bool vsync = false;
    bool crt = false; // the CRT look, where the window allows a whole-number scale
};

// The window as a view; throws HostError (69) when no display can be opened. Named here without
// SDL, so that what opens a window compiles in a build without one.
std::unique_ptr<View> open_window(const WindowSettings& settings);
