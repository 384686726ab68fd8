/*
 * Chooses between no view, the terminal and a window, in that order, and copies the view options
 * into the settings a window needs. The aspect ratio is worked out once and serves both kinds of
 * view.
 */
#include "host/make_view.h"

#include "host/image/picture.h"
#include "host/terminal/open_terminal.h"
#include "host/window/open_window.h"

namespace {
PixelSize default_window_size(const ViewOptions& view) {
    if (view.crt) {
        // The CRT look at 3x2 (4:3) or 4x2 (16:10) whole pixels per card pixel and monitor line.
        return view.square_pixels ? PixelSize{1280, 800} : PixelSize{960, 800};
    }
    // 960x600 is 320x200 three times over; 960x720 stretches the same width to 4:3.
    return view.square_pixels ? PixelSize{960, 600} : PixelSize{960, 720};
}
} // namespace

std::unique_ptr<View> make_view(const Options& options) {
    const ViewOptions& view = options.view;
    const Ratio aspect = display_aspect(view.square_pixels);
    // Tested first, so headless wins over a terminal request. Null is a normal result here, not a
    // failure.
    if (options.headless) {
        return nullptr;
    }
    if (view.terminal) {
        return open_terminal(aspect);
    }
    WindowSettings settings;
    settings.aspect = aspect;
    // A size the user gave replaces the default whole, whatever the look or the pixel shape.
    settings.size = view.window_size.value_or(default_window_size(view));
    settings.fullscreen = view.fullscreen;
    settings.integer_scale = view.integer_scale;
    settings.vsync = view.vsync;
    settings.crt = view.crt;
    return open_window(settings);
}
