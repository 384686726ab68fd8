#include "host/window/x11_errors.h"

// Built without Xlib: SDL's own handling of the X connection's errors stands.
void watch_x11_errors(SDL_Window*) {}

void stop_watching_x11_errors() {}

std::string x11_failure() {
    return {};
}
