#pragma once
#include <SDL.h>
#include <string>

// Xlib ends the program on an unexpected X error or a lost connection; while the window is open
// this keeps the failure for the window to report instead. Errors about another client's window
// that has gone, or a focus refused before the window shows, are that client's race: ignored.
void watch_x11_errors(SDL_Window* window);
// Gives Xlib the handlers it had before `watch_x11_errors`, as the window closes.
void stop_watching_x11_errors();
// What went wrong on the X connection; empty while nothing has.
std::string x11_failure();
