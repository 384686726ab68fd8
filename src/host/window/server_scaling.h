#pragma once
#include <SDL.h>
#include <cstdint>
#include <memory>
#include <vector>

#include "host/image/pixel_size.h"

// The picture sent to the X server at the card's size and scaled there (the RENDER extension,
// nearest neighbour), instead of scaled here and sent at the window's size: the display does
// the scaling, on its GPU where it has one. Only where the server's sampling picks exactly the
// card pixels the window's own scaler would.
class ServerScaling {
  public:
    virtual ~ServerScaling() = default;
    // The picture taken last, the card's width a row.
    virtual const uint32_t* sent() const = 0;
    // Takes `picture` (the card's width a row) for the server; `changed[y]` (one for each row)
    // becomes whether its row y differs from the picture taken before.
    virtual void take(const uint32_t* picture, std::vector<bool>& changed) = 0;
    // Card rows [first, last) of the picture taken, to be sent with the next show.
    virtual void send_rows(int first, int last) = 0;
    // Sends the rows given and shows the picture, scaled into the rectangle at (x, y) of
    // `size`; with `clear`, the window is made black first.
    virtual void show(int x, int y, PixelSize size, bool clear) = 0;
};

// Null where the window is not on X, the server lacks RENDER, or its sampling at the `scaled`
// size would not be the window's own.
std::unique_ptr<ServerScaling> open_server_scaling(SDL_Window* window, PixelSize picture,
                                                   PixelSize scaled);

// The card column (or row) that window column `i` shows: the window's own nearest scaler.
inline int source_of(int i, int source_length, int target_length) {
    return static_cast<int>(int64_t{i} * source_length / target_length);
}
