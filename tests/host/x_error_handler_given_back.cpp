// Opens the show's window and closes it again, on the display DISPLAY names, and ends with 0
// when Xlib's error handler is the window's own while it is open and the one it had before
// (SDL's) once it has closed.
#include <SDL.h>
#include <X11/Xlib.h>
#include <cstdio>

#include "host/window/leak_suppressions.h"
#include "host/window/sdl_window.h"

namespace {
XErrorHandler current_handler() {
    const XErrorHandler handler = XSetErrorHandler(nullptr);
    XSetErrorHandler(handler);
    return handler;
}
} // namespace

int main() {
    // Held open here, so that the window's closing does not take SDL's video away with it.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "no display: %s\n", SDL_GetError());
        return 2;
    }
    const XErrorHandler before = current_handler();
    XErrorHandler while_open = nullptr;
    {
        WindowSettings settings;
        settings.size = {320, 240};
        const std::unique_ptr<SdlWindow> window = SdlWindow::open(settings);
        while_open = current_handler();
    }
    const XErrorHandler after = current_handler();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    std::printf("%s while open, %s after\n", while_open != before ? "the window's" : "SDL's",
                after == before ? "SDL's" : "not SDL's");
    return while_open != before && after == before ? 0 : 1;
}
