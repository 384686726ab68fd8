#pragma once
#include <cstddef>
#include <cstdint>

// Copies `words` pixels to memory the program will not read again soon, such as a window's
// pixels, which the display server takes from memory. Streaming stores skip reading each
// destination line into the cache before overwriting it: after the host has slept for a frame,
// that read is most of what such a copy costs.
void copy_streaming(uint32_t* destination, const uint32_t* source, size_t words);

// Makes the streamed pixels visible to others (the display server) before it is told to read.
void finish_streaming_copies();
