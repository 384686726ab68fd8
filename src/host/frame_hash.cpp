#include "host/frame_hash.h"

#include <cstddef>

namespace {
constexpr uint64_t FNV_OFFSET_BASIS = 0xcbf29ce484222325ull;
constexpr uint64_t FNV_PRIME = 0x100000001b3ull;
constexpr uint64_t FNV_PRIME_SQUARED = FNV_PRIME * FNV_PRIME;
// Pictures hashed side by side, at most: enough chains to keep the multiplier busy.
constexpr int SIDE_BY_SIDE = 4;

size_t words_of(const ScanOut& picture) {
    return static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height);
}

uint64_t hash_word(uint64_t hash, uint32_t word) {
    hash = (hash ^ (word & 0xFF)) * FNV_PRIME;
    hash = (hash ^ (word >> 8 & 0xFF)) * FNV_PRIME;
    hash = (hash ^ (word >> 16 & 0xFF)) * FNV_PRIME;
    return (hash ^ (word >> 24)) * FNV_PRIME;
}

// A zero byte only multiplies, so a word's zero top byte folds into the multiplication before
// it: the product is the same modulo 2^64, and the chain is a quarter shorter.
uint64_t hash_word_of_three_bytes(uint64_t hash, uint32_t word) {
    hash = (hash ^ (word & 0xFF)) * FNV_PRIME;
    hash = (hash ^ (word >> 8 & 0xFF)) * FNV_PRIME;
    return (hash ^ (word >> 16 & 0xFF)) * FNV_PRIME_SQUARED;
}

// Pictures of `words` words each, hashed as if every top byte were zero: the chains are
// independent, so their multiplications overlap. Returns the top bytes' bits seen, for the
// caller to hash again in full any picture that had one. (Each chain in a variable of its own:
// held in an array, they are kept in memory, and the loads and stores lengthen every chain.)
uint32_t hash_two_side_by_side(const ScanOut* pictures, size_t words, uint64_t* hashes,
                               uint32_t* top_bytes) {
    uint64_t first = FNV_OFFSET_BASIS;
    uint64_t second = FNV_OFFSET_BASIS;
    uint32_t first_seen = 0;
    uint32_t second_seen = 0;
    const uint32_t* a = pictures[0].pixels;
    const uint32_t* b = pictures[1].pixels;
    for (size_t i = 0; i < words; ++i) {
        first = hash_word_of_three_bytes(first, a[i]);
        second = hash_word_of_three_bytes(second, b[i]);
        first_seen |= a[i];
        second_seen |= b[i];
    }
    hashes[0] = first;
    hashes[1] = second;
    top_bytes[0] = first_seen >> 24;
    top_bytes[1] = second_seen >> 24;
    return (first_seen | second_seen) >> 24;
}

uint32_t hash_four_side_by_side(const ScanOut* pictures, size_t words, uint64_t* hashes,
                                uint32_t* top_bytes) {
    uint64_t first = FNV_OFFSET_BASIS;
    uint64_t second = FNV_OFFSET_BASIS;
    uint64_t third = FNV_OFFSET_BASIS;
    uint64_t fourth = FNV_OFFSET_BASIS;
    uint32_t first_seen = 0;
    uint32_t second_seen = 0;
    uint32_t third_seen = 0;
    uint32_t fourth_seen = 0;
    const uint32_t* a = pictures[0].pixels;
    const uint32_t* b = pictures[1].pixels;
    const uint32_t* c = pictures[2].pixels;
    const uint32_t* d = pictures[3].pixels;
    for (size_t i = 0; i < words; ++i) {
        first = hash_word_of_three_bytes(first, a[i]);
        second = hash_word_of_three_bytes(second, b[i]);
        third = hash_word_of_three_bytes(third, c[i]);
        fourth = hash_word_of_three_bytes(fourth, d[i]);
        first_seen |= a[i];
        second_seen |= b[i];
        third_seen |= c[i];
        fourth_seen |= d[i];
    }
    hashes[0] = first;
    hashes[1] = second;
    hashes[2] = third;
    hashes[3] = fourth;
    top_bytes[0] = first_seen >> 24;
    top_bytes[1] = second_seen >> 24;
    top_bytes[2] = third_seen >> 24;
    top_bytes[3] = fourth_seen >> 24;
    return (first_seen | second_seen | third_seen | fourth_seen) >> 24;
}

uint64_t hash_in_full(const ScanOut& picture) {
    uint64_t hash = FNV_OFFSET_BASIS;
    const size_t words = words_of(picture);
    for (size_t i = 0; i < words; ++i) {
        hash = hash_word(hash, picture.pixels[i]);
    }
    return hash;
}
} // namespace

uint64_t frame_hash(const ScanOut& picture) {
    uint64_t hash = FNV_OFFSET_BASIS;
    uint32_t seen = 0;
    const size_t words = words_of(picture);
    for (size_t i = 0; i < words; ++i) {
        hash = hash_word_of_three_bytes(hash, picture.pixels[i]);
        seen |= picture.pixels[i];
    }
    return seen >> 24 == 0 ? hash : hash_in_full(picture);
}

void frame_hashes(const ScanOut* pictures, int count, uint64_t* hashes) {
    // Runs of pictures of one size go side by side, four or two at a time; others alone.
    for (int first = 0; first < count;) {
        const size_t words = words_of(pictures[first]);
        int run = 1;
        while (run < SIDE_BY_SIDE && first + run < count &&
               words_of(pictures[first + run]) == words) {
            ++run;
        }
        uint32_t top_bytes[SIDE_BY_SIDE] = {};
        uint32_t any_top_byte = 0;
        if (run == 4) {
            any_top_byte =
                hash_four_side_by_side(pictures + first, words, hashes + first, top_bytes);
        } else if (run >= 2) {
            run = 2;
            any_top_byte =
                hash_two_side_by_side(pictures + first, words, hashes + first, top_bytes);
        } else {
            hashes[first] = frame_hash(pictures[first]);
        }
        if (any_top_byte != 0) {
            for (int k = 0; k < run; ++k) {
                if (top_bytes[k] != 0) {
                    hashes[first + k] = hash_in_full(pictures[first + k]);
                }
            }
        }
        first += run;
    }
}
