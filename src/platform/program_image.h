#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// The program's data segment: the static objects it registers (PROGRAM_STORAGE), each at the
// offset its address has from the lowest of them, as a near pointer is on the target. The gaps
// between them hold host objects and are not part of the segment.
struct ProgramPiece {
    uint32_t offset;
    uint8_t* data;
    uint32_t size;
    bool writable;
};

struct ProgramImage {
    std::vector<ProgramPiece> pieces; // by offset, none overlapping
    uint32_t size;                    // from offset 0 to the end of the last piece
};

ProgramImage program_image();

// The offset of `object` in the program's data segment, or a MachineFault when the `length`
// bytes there are not registered storage (an automatic, allocated or host object has no DS:offset).
uint32_t program_image_offset(const void* object, uint32_t length);
