#pragma once
#include <SDL.h>
#include <string>

// Xlib ends the program (with status 1) on an X error nobody said to expect, and when the
// connection to the server breaks (the window killed, the server gone). For a window on X11
// this hands both to trails instead while the window is open: what went wrong is kept, for the
// window to report as its own failure, and the run ends the ordinary way. An error about a
// window of another client that has gone (the source of a drop, say) or a focus refused to a
// window not shown yet is that client's race, not a fault of the window: it goes unremarked.
// Does nothing for other video drivers.
void watch_x11_errors(SDL_Window* window);
// Gives Xlib the handlers it had before `watch_x11_errors`, as the window closes.
void stop_watching_x11_errors();
// What went wrong on the X connection; empty while nothing has.
std::string x11_failure();
