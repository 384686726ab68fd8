#pragma once
#include <SDL.h>
#include <string>

// Xlib ends the program (with status 1) on an X error nobody said to expect, and when the
// connection to the server breaks (the window killed, the server gone). For a window on X11
// this hands both to trails instead: what went wrong is kept, for the window to report as its
// own failure, and the run ends the ordinary way. Does nothing for other video drivers.
void watch_x11_errors(SDL_Window* window);
// What went wrong on the X connection; empty while nothing has.
std::string x11_failure();
