#include "host/window/x11_errors.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <atomic>
#include <cstdio>

namespace {
// Written once, by the first failure, on the thread that talks to X (the show's).
std::atomic<bool> failed{false};
char failure[256];

Display* watched = nullptr;
XErrorHandler previous_error_handler = nullptr;
XIOErrorHandler previous_io_error_handler = nullptr;

// Whether `id` is one of the resources this connection made: Xlib gives a client the IDs of
// one base and mask (its display's third and fourth private fields).
bool made_here(Display* display, XID id) {
    const auto* connection = reinterpret_cast<_XPrivDisplay>(display);
    return (id & ~connection->private4) == connection->private3;
}

bool harmless(Display* display, const XErrorEvent& event) {
    switch (event.error_code) {
    case BadWindow:
    case BadDrawable:
        return !made_here(display, event.resourceid);
    case BadMatch:
        return event.request_code == X_SetInputFocus;
    default:
        return false;
    }
}

int on_error(Display* display, XErrorEvent* event) {
    if (harmless(display, *event)) {
        return 0;
    }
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
    previous_error_handler = XSetErrorHandler(on_error);
    previous_io_error_handler = XSetIOErrorHandler(on_connection_lost);
    XSetIOErrorExitHandler(info.info.x11.display, go_on_after_connection_lost, nullptr);
    watched = info.info.x11.display;
}

void stop_watching_x11_errors() {
    if (watched == nullptr) {
        return;
    }
    // The answers to what was asked while watching come to these handlers first.
    XSync(watched, False);
    XSetIOErrorExitHandler(watched, nullptr, nullptr);
    XSetErrorHandler(previous_error_handler);
    XSetIOErrorHandler(previous_io_error_handler);
    watched = nullptr;
}

std::string x11_failure() {
    return failed.load() ? std::string(failure) : std::string();
}
