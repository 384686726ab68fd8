/*
 * Manages local descriptor table entries through DPMI functions 0000h to 000Fh. Each wrapper
 * zeroes a register image, puts the function number in EAX and 16-bit arguments in the other
 * registers, and reads results back from the same image after the call. Functions that exchange a
 * buffer with the host go through the data-segment variant of the call. The status is handed to
 * the caller, except in plain allocation, where failure is fatal.
 */
#include "dpmi/dpmi.h"
#include "dpmi/dpmi_call.h"
#include "dpmi/fatal_error.h"

// Returns the first selector of the block; the others follow at steps of
// dpmi_get_selector_increment_value. Only the low 16 bits of count are passed.
int dpmi_allocate_ldt_descriptors(int count) {
    RegisterImage image{};
    image.eax = 0x0000;
    image.ecx = static_cast<uint32_t>(count) & 0xFFFF;
    if (dpmi_call(&image) != 0) {
        fatal_error("PM allocSelector failed", 1);
    }
    return static_cast<int>(low_half(image.eax));
}

// Frees a single descriptor, so a block allocated together takes one call per selector.
int dpmi_free_ldt_descriptor(int selector) {
    RegisterImage image{};
    image.eax = 0x0001;
    image.ebx = low_half(static_cast<uint32_t>(selector));
    return dpmi_call(&image);
}

// The result is stored whatever the status, so check the status before using *selector.
int dpmi_segment_to_descriptor(int segment, int* selector) {
    RegisterImage image{};
    image.eax = 0x0002;
    image.ebx = low_half(static_cast<uint32_t>(segment));
    const int status = dpmi_call(&image);
    *selector = static_cast<int>(low_half(image.eax));
    return status;
}

// With an increment of 8, a block starting at 0x87 continues at 0x8F.
int dpmi_get_selector_increment_value(int* increment) {
    RegisterImage image{};
    image.eax = 0x0003;
    const int status = dpmi_call(&image);
    *increment = static_cast<int>(low_half(image.eax));
    return status;
}

// The base comes back in two halves: ECX 0x0012 and EDX 0x3400 give 0x00123400.
int dpmi_get_segment_base_address(int selector, uint32_t* base) {
    RegisterImage image{};
    image.eax = 0x0006;
    image.ebx = low_half(static_cast<uint32_t>(selector));
    const int status = dpmi_call(&image);
    *base = register_pair(image.ecx, image.edx);
    return status;
}

int dpmi_set_segment_base_address(int selector, uint32_t base) {
    RegisterImage image{};
    image.eax = 0x0007;
    image.ebx = low_half(static_cast<uint32_t>(selector));
    image.ecx = high_half(base);
    image.edx = low_half(base);
    return dpmi_call(&image);
}

// The limit is the last valid offset, not the size: 64 KB takes 0xFFFF, split into ECX 0 and EDX
// 0xFFFF.
int dpmi_set_segment_limit(int selector, uint32_t limit) {
    RegisterImage image{};
    image.eax = 0x0008;
    image.ebx = low_half(static_cast<uint32_t>(selector));
    image.ecx = high_half(limit);
    image.edx = low_half(limit);
    return dpmi_call(&image);
}

int dpmi_set_descriptor_access_rights(int selector, int rights) {
    RegisterImage image{};
    image.eax = 0x0009;
    image.ebx = low_half(static_cast<uint32_t>(selector));
    image.ecx = low_half(static_cast<uint32_t>(rights));
    return dpmi_call(&image);
}

int dpmi_create_alias_descriptor(int selector, int* alias) {
    RegisterImage image{};
    image.eax = 0x000A;
    image.ebx = low_half(static_cast<uint32_t>(selector));
    const int status = dpmi_call(&image);
    *alias = static_cast<int>(low_half(image.eax));
    return status;
}

// Only the buffer's offset is passed, so it must lie in the data segment the call supplies.
int dpmi_get_descriptor(int selector, uint8_t descriptor[8]) {
    RegisterImage image{};
    image.eax = 0x000B;
    image.ebx = low_half(static_cast<uint32_t>(selector));
    image.edi = near_offset(descriptor);
    return dpmi_call_with_data_segment(&image);
}

int dpmi_set_descriptor(int selector, const uint8_t descriptor[8]) {
    RegisterImage image{};
    image.eax = 0x000C;
    image.ebx = low_half(static_cast<uint32_t>(selector));
    image.edi = near_offset(descriptor);
    return dpmi_call_with_data_segment(&image);
}

// Here the caller picks the selector, and a refusal comes back as the status instead of ending in
// fatal_error.
int dpmi_allocate_specific_ldt_descriptor(int selector) {
    RegisterImage image{};
    image.eax = 0x000D;
    image.ebx = low_half(static_cast<uint32_t>(selector));
    return dpmi_call(&image);
}

// Table entries are 10 bytes, a selector the caller fills in and then its 8-byte descriptor, so a
// count of 3 needs 30 bytes.
int dpmi_get_multiple_descriptors(int count, uint8_t* table, int* done) {
    RegisterImage image{};
    image.eax = 0x000E;
    image.ecx = low_half(static_cast<uint32_t>(count));
    image.edi = near_offset(table);
    const int status = dpmi_call_with_data_segment(&image);
    *done = static_cast<int>(low_half(image.ecx));
    return status;
}

// *done is stored on failure too, telling the caller how many entries were handled.
int dpmi_set_multiple_descriptors(int count, const uint8_t* table, int* done) {
    RegisterImage image{};
    image.eax = 0x000F;
    image.ecx = low_half(static_cast<uint32_t>(count));
    image.edi = near_offset(table);
    const int status = dpmi_call_with_data_segment(&image);
    *done = static_cast<int>(low_half(image.ecx));
    return status;
}
