#pragma once
#include <cstdint>

#include "platform/runtime.h"

// What every DPMI wrapper shares: the interrupt, the verdict, and the halves of register pairs.

constexpr int DPMI_INTERRUPT = 0x31;

inline uint32_t high_half(uint32_t value) {
    return value >> 16;
}
inline uint32_t low_half(uint32_t value) {
    return value & 0xFFFF;
}
inline uint32_t register_pair(uint32_t high, uint32_t low) {
    return (high & 0xFFFF) << 16 | (low & 0xFFFF);
}

inline int dpmi_status(const RegisterImage& image) {
    return static_cast<int>(image.carry);
}

// INT 31h with the current segment registers; returns the status.
inline int dpmi_call(RegisterImage* image) {
    interrupt_call(DPMI_INTERRUPT, image, image);
    return dpmi_status(*image);
}

// INT 31h with ES (and DS) set to the program's own data segment, for functions that take a
// block by address; `segments` receives what the host left in DS and ES.
inline int dpmi_call_with_data_segment(RegisterImage* image, SegmentImage* segments) {
    read_segment_registers(segments);
    segments->es = segments->ds;
    interrupt_call_segments(DPMI_INTERRUPT, image, image, segments);
    return dpmi_status(*image);
}

inline int dpmi_call_with_data_segment(RegisterImage* image) {
    SegmentImage segments;
    return dpmi_call_with_data_segment(image, &segments);
}
