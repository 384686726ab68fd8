#pragma once
#include <cstdint>

// 64-bit FNV-1a, a word of display memory at a time (its bytes in memory order: blue, green,
// red, top).
namespace fnv1a {
constexpr uint64_t OFFSET_BASIS = 0xcbf29ce484222325ull;
constexpr uint64_t PRIME = 0x100000001b3ull;
constexpr uint64_t PRIME_SQUARED = PRIME * PRIME;

constexpr uint64_t prime_to_the(int power) {
    uint64_t product = 1;
    for (int i = 0; i < power; ++i) {
        product *= PRIME;
    }
    return product;
}

inline uint64_t hash_word(uint64_t hash, uint32_t word) {
    hash = (hash ^ (word & 0xFF)) * PRIME;
    hash = (hash ^ (word >> 8 & 0xFF)) * PRIME;
    hash = (hash ^ (word >> 16 & 0xFF)) * PRIME;
    return (hash ^ (word >> 24)) * PRIME;
}

// A zero byte only multiplies, so a word's zero top byte folds into the multiplication before
// it: the product is the same modulo 2^64, and the chain is a quarter shorter. Right only for a
// word whose top byte is zero; callers check afterwards.
inline uint64_t hash_word_without_top_byte(uint64_t hash, uint32_t word) {
    hash = (hash ^ (word & 0xFF)) * PRIME;
    hash = (hash ^ (word >> 8 & 0xFF)) * PRIME;
    return (hash ^ (word >> 16 & 0xFF)) * PRIME_SQUARED;
}
} // namespace fnv1a
