#pragma once
#include <cstddef>
#include <cstdint>

// Copies `words` pixels to memory the program will not read again soon, such as a window's
// pixels, which the display server takes from memory. Streaming stores skip reading each
// destination line into the cache before overwriting it: after the host has slept for a frame,
// that read is most of what such a copy costs.
void copy_streaming(uint32_t* destination, const uint32_t* source, size_t words);

// Widens a row of `width` pixels by `factor` (each pixel `factor` times side by side) straight
// into each of `rows`, without a widened row in between. Returns false, writing nothing, where
// it has no vector form: factors other than 2, 3 and 4, a width not a multiple of 4, or a row
// that does not start on 16 bytes.
bool widen_streaming(uint32_t* const* rows, size_t row_count, const uint32_t* source, int width,
                     int factor);

// Makes the streamed pixels visible to others (the display server) before it is told to read.
void finish_streaming_copies();
