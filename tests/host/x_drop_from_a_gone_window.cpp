// A client that starts dragging something onto the window named on its command line from a
// window of its own that has gone by then, as a client that closes mid-drag does: the window
// it names then asks the server about a window that is not there.
#include <X11/Xlib.h>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>

int main(int argc, char** argv) {
    Display* display = argc == 2 ? XOpenDisplay(nullptr) : nullptr;
    if (display == nullptr) {
        std::fprintf(stderr, "usage: x_drop_from_a_gone_window WINDOW (with DISPLAY set)\n");
        return 2;
    }
    const Window target = std::strtoul(argv[1], nullptr, 0);
    const Window gone =
        XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    XDestroyWindow(display, gone);
    XSync(display, False);
    for (const char* message : {"XdndEnter", "XdndPosition"}) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = target;
        event.xclient.message_type = XInternAtom(display, message, False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long>(gone);
        // Version 5, and the list of types is in a property of the source window.
        event.xclient.data.l[1] = message[4] == 'E' ? (5L << 24) | 1 : 0;
        XSendEvent(display, target, False, NoEventMask, &event);
    }
    XSync(display, False);
    XCloseDisplay(display);
    return 0;
}
