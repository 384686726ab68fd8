#include "host/frame_hash.h"

#include <cstddef>

uint64_t frame_hash(const ScanOut& picture) {
    uint64_t hash = 0xcbf29ce484222325ull;
    const size_t words = static_cast<size_t>(picture.width) * picture.height;
    for (size_t i = 0; i < words; ++i) {
        uint32_t word = picture.pixels[i];
        for (int byte = 0; byte < 4; ++byte) {
            hash = (hash ^ (word & 0xFF)) * 0x100000001b3ull;
            word >>= 8;
        }
    }
    return hash;
}
