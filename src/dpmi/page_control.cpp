/*
 * Locks, unlocks and gives paging hints for linear regions, and reports the page size. The region
 * calls differ in their function number alone and share one helper that loads the registers.
 */
#include "dpmi/dpmi.h"
#include "dpmi/dpmi_call.h"

namespace {
// The region functions all take the address in BX:CX and the size in SI:DI.
int region_call(uint32_t function, uint32_t address, uint32_t size) {
    RegisterImage image{};
    image.eax = function;
    // Address 00101000h is split into BX = 0010h and CX = 1000h; the size is split the same way.
    image.ebx = high_half(address);
    image.ecx = low_half(address);
    image.esi = high_half(size);
    image.edi = low_half(size);
    return dpmi_call(&image);
}
} // namespace

int dpmi_lock_linear_region(uint32_t address, uint32_t size) {
    return region_call(0x0600, address, size);
}
int dpmi_unlock_linear_region(uint32_t address, uint32_t size) {
    return region_call(0x0601, address, size);
}
int dpmi_mark_real_mode_region_pageable(uint32_t address, uint32_t size) {
    // A region made pageable here should be locked again with function 0603h before the program
    // ends.
    return region_call(0x0602, address, size);
}
int dpmi_relock_real_mode_region(uint32_t address, uint32_t size) {
    return region_call(0x0603, address, size);
}

int dpmi_get_page_size(uint32_t* size) {
    RegisterImage image{};
    image.eax = 0x0604;
    // The size is a BX:CX pair, so 4096 arrives as 0 and 1000h.
    const int status = dpmi_call(&image);
    *size = register_pair(image.ebx, image.ecx);
    return status;
}

int dpmi_mark_page_demand_paging_candidate(uint32_t address, uint32_t size) {
    return region_call(0x0702, address, size);
}
int dpmi_discard_page_contents(uint32_t address, uint32_t size) {
    return region_call(0x0703, address, size);
}
