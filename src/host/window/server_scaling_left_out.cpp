/*
 * Declines every request with null, leaving the scaling to the caller.
 */
#include "host/window/server_scaling.h"

std::unique_ptr<ServerScaling> open_server_scaling(SDL_Window*, PixelSize, PixelSize) {
    return nullptr;
}
