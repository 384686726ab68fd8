#include "host/core/exit_status.h"
#include "host/core/host_error.h"
#include "host/window/open_window.h"

// Built without the window: the command line refuses every run that would open one, so this
// is not reached from it.
std::unique_ptr<View> open_window(const WindowSettings&) {
    throw HostError{EXIT_NO_SERVICE, "built without the window"};
}
