/*
 * Hashes a picture in one pass that assumes zero top bytes, and again in full if one was not.
 */
#include "host/hashing/frame_hash.h"

#include <cstddef>

#include "host/hashing/fnv1a.h"

uint64_t frame_hash(const ScanOut& picture) {
    const size_t words = static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height);
    uint64_t hash = fnv1a::OFFSET_BASIS;
    // Gathers the bits of all words, so one check after the loop finds a nonzero top byte
    // anywhere.
    uint32_t seen = 0;
    for (size_t i = 0; i < words; ++i) {
        hash = fnv1a::hash_word_without_top_byte(hash, picture.pixels[i]);
        seen |= picture.pixels[i];
    }
    if (seen >> 24 == 0) {
        return hash;
    }
    hash = fnv1a::OFFSET_BASIS;
    for (size_t i = 0; i < words; ++i) {
        hash = fnv1a::hash_word(hash, picture.pixels[i]);
    }
    return hash;
}
