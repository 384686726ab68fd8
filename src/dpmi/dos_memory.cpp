/*
 * Allocates, frees and resizes DOS memory through the host, naming a block by its selector. Byte
 * counts become paragraphs before the call, and an allocation also leaves its real-mode segment in
 * last_dos_segment.
 */
#include "dpmi/dpmi.h"
#include "dpmi/dpmi_call.h"
#include "platform/program_storage.h"

uint32_t last_dos_segment = 0;
PROGRAM_STORAGE(last_dos_segment);

namespace {
// Bytes to 16-byte paragraphs, rounded up; the shift keeps the sign as the target's does.
uint32_t paragraphs_of(int bytes) {
    // 17 bytes give 32 >> 4 = 2 paragraphs and 0 bytes give 0. Widening first keeps the + 15 from
    // overflowing near INT_MAX.
    return static_cast<uint32_t>((int64_t{bytes} + 15) >> 4) & 0xFFFF;
}
} // namespace

int dpmi_allocate_dos_memory_block(int bytes, uint32_t* selector) {
    RegisterImage image{};
    image.eax = 0x0100;
    image.ebx = paragraphs_of(bytes);
    const int status = dpmi_call(&image);
    *selector = low_half(image.edx);
    // On a failure AX holds an error code instead of a segment, so check the status before using
    // this.
    last_dos_segment = low_half(image.eax);
    return status;
}

int dpmi_free_dos_memory_block(uint32_t selector) {
    RegisterImage image{};
    image.eax = 0x0101;
    image.edx = low_half(selector);
    return dpmi_call(&image);
}

int dpmi_resize_dos_memory_block(uint32_t selector, int bytes, int* largest_paragraphs) {
    RegisterImage image{};
    image.eax = 0x0102;
    image.ebx = paragraphs_of(bytes);
    image.edx = low_half(selector);
    // BX goes in as the wanted size and comes back as the largest possible one when the resize
    // fails.
    const int status = dpmi_call(&image);
    *largest_paragraphs = static_cast<int>(low_half(image.ebx));
    return status;
}
