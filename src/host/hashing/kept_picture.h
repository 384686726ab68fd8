#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/video_card.h"

// A picture as the hash log keeps it until it is hashed: its 16-word runs that are not all zero,
// a bit per run saying whether it was kept, and the words after the last whole run. Leaving the
// black runs out shortens the copy that the show's thread waits for.
struct KeptPicture {
    int64_t index = 0;
    size_t words = 0;
    std::vector<uint32_t> kept;      // the kept runs, then the last words
    std::vector<uint64_t> kept_runs; // bit r % 64 of element r / 64: run r is in `kept`
    bool top_bytes = false;          // some word has a top byte: the hash takes every byte
};

constexpr size_t WORDS_PER_RUN = 16;

// Reuses the room `kept` already has.
void keep_picture(const ScanOut& picture, KeptPicture& kept);

// The hash `frame_hash` gives the picture that was kept.
uint64_t kept_picture_hash(const KeptPicture& picture);
// The hashes of several kept pictures, `hashes[i]` that of `pictures[i]`: four at a time side by
// side when they are the same size, which takes a fraction of the time of one after another.
void kept_picture_hashes(const KeptPicture* const* pictures, int count, uint64_t* hashes);
