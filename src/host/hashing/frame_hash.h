#pragma once
#include <cstdint>

#include "platform/video_card.h"

// 64-bit FNV-1a over the picture's display-memory words, little-endian (blue, green, red, 0):
// the hash that --frame-hashes writes and the golden files hold.
uint64_t frame_hash(const ScanOut& picture);
