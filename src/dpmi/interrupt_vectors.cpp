/*
 * Reads and installs interrupt and exception handlers. The public functions pick a DPMI function
 * number and an offset width, and two shared helpers do the register work, one for reading and one
 * for installing. The real_mode flag describes the form of the handler's address, not the mode in
 * which the interrupt or exception occurs.
 */
#include "dpmi/dpmi.h"
#include "dpmi/dpmi_call.h"

namespace {
// Real-mode vectors come back as CX:DX (segment:offset), protected-mode ones as CX:EDX.
int get_vector(uint32_t function, int number, DpmiFarAddress* vector, bool real_mode) {
    RegisterImage image{};
    image.eax = function;
    // The vector number goes in BL with BH at 0, so 108h would select vector 08h.
    image.ebx = static_cast<uint32_t>(number) & 0xFF;
    const int status = dpmi_call(&image);
    vector->selector = low_half(image.ecx);
    // A real-mode offset is 16 bits wide, so the upper half of EDX is not part of it; a
    // protected-mode offset needs all 32 bits.
    vector->offset = real_mode ? low_half(image.edx) : image.edx;
    return status;
}

int set_vector(uint32_t function, int number, const DpmiFarAddress* vector, bool real_mode) {
    RegisterImage image{};
    image.eax = function;
    image.ebx = static_cast<uint32_t>(number) & 0xFF;
    image.ecx = low_half(vector->selector);
    // The mirror of get_vector: a pair read with the same real_mode setting can be passed back
    // unchanged to restore the old handler.
    image.edx = real_mode ? low_half(vector->offset) : vector->offset;
    return dpmi_call(&image);
}
} // namespace

int dpmi_get_real_mode_interrupt_vector(int interrupt, DpmiFarAddress* vector) {
    return get_vector(0x0200, interrupt, vector, true);
}
int dpmi_set_real_mode_interrupt_vector(int interrupt, const DpmiFarAddress* vector) {
    return set_vector(0x0201, interrupt, vector, true);
}
int dpmi_get_processor_exception_handler_vector(int exception, DpmiFarAddress* handler) {
    return get_vector(0x0202, exception, handler, false);
}
int dpmi_set_processor_exception_handler_vector(int exception, const DpmiFarAddress* handler) {
    return set_vector(0x0203, exception, handler, false);
}
int dpmi_get_protected_mode_interrupt_vector(int interrupt, DpmiFarAddress* vector) {
    return get_vector(0x0204, interrupt, vector, false);
}
int dpmi_set_protected_mode_interrupt_vector(int interrupt, const DpmiFarAddress* vector) {
    return set_vector(0x0205, interrupt, vector, false);
}
int dpmi_get_extended_protected_mode_exception_handler(int exception, DpmiFarAddress* handler) {
    return get_vector(0x0210, exception, handler, false);
}
int dpmi_get_extended_real_mode_exception_handler(int exception, DpmiFarAddress* handler) {
    // The exception arises in real mode but its handler runs in protected mode, so the offset
    // keeps 32 bits. The matching set function does the same.
    return get_vector(0x0211, exception, handler, false);
}
int dpmi_set_extended_protected_mode_exception_handler(int exception,
                                                       const DpmiFarAddress* handler) {
    return set_vector(0x0212, exception, handler, false);
}
int dpmi_set_extended_real_mode_exception_handler(int exception, const DpmiFarAddress* handler) {
    return set_vector(0x0213, exception, handler, false);
}
