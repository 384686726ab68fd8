#pragma once
#include <cstdint>

// The program's writable static storage (initialised data and BSS; in WebAssembly its constants
// too, which the linker keeps in the same range), the memory its own data segment covers. A host
// pointer into it becomes a 32-bit offset in that segment, as a near pointer is on the target; the
// stack and the heap lie outside it and have no such name.
struct ProgramImage {
    uint8_t* data;
    uint32_t size;
};

ProgramImage program_image();

// The offset of `object` in the program's data segment, or a MachineFault when `object` is not
// static storage (an automatic or allocated object has no DS:offset on this host).
uint32_t program_image_offset(const void* object, uint32_t length);
