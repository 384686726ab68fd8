#pragma once
#include <cstdint>
#include <cstring>

// 16- and 32-bit values at any byte address of emulated memory or of a block the BIOS or DPMI
// host fills, in the memory's order, which is the host's: the show reads and writes the same
// blocks as its own objects (docs/architecture.md, "Byte order").

inline uint16_t get16(const uint8_t* p) {
    uint16_t value;
    std::memcpy(&value, p, sizeof value);
    return value;
}

inline uint32_t get32(const uint8_t* p) {
    uint32_t value;
    std::memcpy(&value, p, sizeof value);
    return value;
}

inline void put16(uint8_t* p, uint16_t value) {
    std::memcpy(p, &value, sizeof value);
}

inline void put32(uint8_t* p, uint32_t value) {
    std::memcpy(p, &value, sizeof value);
}
