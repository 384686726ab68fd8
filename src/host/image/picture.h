#pragma once
#include <cstdint>
#include <vector>

#include "host/image/pixel_size.h"
#include "platform/video_card.h"

// A picture in the scan-out's pixel format: 0x00RRGGBB words, rows top to bottom.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;

    uint32_t& at(int x, int y) { return pixels[static_cast<size_t>(y) * width + x]; }
    uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// `into` becomes a copy of the scan-out, keeping its storage from one picture to the next.
void copy_picture(const ScanOut& source, Picture& into);

// Every target pixel takes the source pixel under its centre: sharp blocks, for showing the
// card's pixels larger.
Picture scale_nearest(const ScanOut& source, PixelSize size);

// Every target pixel is the mean of the source area it covers: single bright pixels survive a
// reduction as a dimmer dot instead of vanishing, for thumbnails and the terminal.
Picture scale_area(const uint32_t* source, int source_width, int source_height, PixelSize size);

// The shape the show is meant to be seen in: a 4:3 monitor, or the card's pixels square.
Ratio display_aspect(bool square_pixels);
// The shape of one pixel (width : height) when a picture of `size` fills `display`.
Ratio sample_aspect(PixelSize size, Ratio display);
