#include "host/window/x11_errors.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <atomic>
#include <cstdio>

namespace {
// Written once, by the first failure, on the thread that talks to X (the show's).
std::atomic<bool> failed{false};
char failure[256];

int on_error(Display* display, XErrorEvent* event) {
    if (!failed.load()) {
        char text[160] = {};
        XGetErrorText(display, event->error_code, text, sizeof text);
        std::snprintf(failure, sizeof failure, "X error %s (request %d)", text,
                      static_cast<int>(event->request_code));
        failed.store(true);
    }
    return 0;
}

int on_connection_lost(Display*) {
    if (!failed.load()) {
        std::snprintf(failure, sizeof failure, "the connection to the X server was lost");
        failed.store(true);
    }
    return 0;
}

// Returning, instead of exiting, leaves the connection marked dead: every later call on it
// returns at once, and the run winds down as after any other failure.
void go_on_after_connection_lost(Display*, void*) {}
} // namespace

void watch_x11_errors(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
        return;
    }
    XSetErrorHandler(on_error);
    XSetIOErrorHandler(on_connection_lost);
    XSetIOErrorExitHandler(info.info.x11.display, go_on_after_connection_lost, nullptr);
}

std::string x11_failure() {
    return failed.load() ? std::string(failure) : std::string();
}
