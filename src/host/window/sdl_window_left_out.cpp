#include "host/core/exit_status.h"
#include "host/core/host_error.h"
#include "host/window/sdl_window.h"

// Built without the window: the command line refuses every run that would open one, so none
// of this is reached.
SdlWindow::~SdlWindow() = default;

std::unique_ptr<SdlWindow> SdlWindow::open(const WindowSettings&) {
    throw HostError{EXIT_NO_SERVICE, "built without the window"};
}

void SdlWindow::show(const ScanOut&) {}
void SdlWindow::present_at_refresh() {}
void SdlWindow::poll(Keyboard&, const std::function<void(Hotkey)>&) {}
