/*
 * Manages linear memory blocks and the pages inside them. A DpmiMemoryBlock carries the request in
 * and the answer out: allocation fills in the handle and address, which the later calls use to
 * resize, query, map or free the block. The structure is updated even on a failure, so callers
 * must check the status before relying on it.
 */
#include "dpmi/dpmi.h"
#include "dpmi/dpmi_call.h"

// Functions 0501h to 0503h and 050Ah pass sizes, addresses and handles as 16-bit register
// pairs (BX:CX, SI:DI); the DPMI 1.0 functions from 0504h on use whole 32-bit registers.

int dpmi_allocate_memory_block(DpmiMemoryBlock* block) {
    RegisterImage image{};
    image.eax = 0x0501;
    // A size of 00123456h is sent as BX = 0012h and CX = 3456h.
    image.ebx = high_half(block->size);
    image.ecx = low_half(block->size);
    const int status = dpmi_call(&image);
    block->address = register_pair(image.ebx, image.ecx);
    block->handle = register_pair(image.esi, image.edi);
    return status;
}

int dpmi_free_memory_block(uint32_t handle) {
    RegisterImage image{};
    image.eax = 0x0502;
    image.esi = high_half(handle);
    image.edi = low_half(handle);
    return dpmi_call(&image);
}

int dpmi_resize_memory_block(DpmiMemoryBlock* block) {
    RegisterImage image{};
    image.eax = 0x0503;
    image.ebx = high_half(block->size);
    image.ecx = low_half(block->size);
    image.esi = high_half(block->handle);
    image.edi = low_half(block->handle);
    // The host may move the block and give it a new handle, so both are taken from the answer;
    // copies of the old ones must not be used after a success.
    const int status = dpmi_call(&image);
    block->address = register_pair(image.ebx, image.ecx);
    block->handle = register_pair(image.esi, image.edi);
    return status;
}

int dpmi_allocate_linear_memory_block(DpmiMemoryBlock* block, int committed) {
    RegisterImage image{};
    image.eax = 0x0504;
    // The address is a request here: 0 lets the host choose, and the actual address replaces it
    // below.
    image.ebx = block->address;
    image.ecx = block->size;
    // Bit 0 asks for committed pages, so any nonzero argument is reduced to 1.
    image.edx = committed != 0 ? 1 : 0;
    const int status = dpmi_call(&image);
    block->address = image.ebx;
    block->handle = image.esi;
    return status;
}

int dpmi_resize_linear_memory_block(DpmiMemoryBlock* block, int flags, uint16_t* selectors,
                                    int selector_count) {
    RegisterImage image{};
    image.eax = 0x0505;
    image.esi = block->handle;
    image.ecx = block->size;
    // Bit 0 commits new pages and bit 1 has the host update the listed descriptors if the block
    // moves; other bits are masked off.
    image.edx = static_cast<uint32_t>(flags) & 3;
    // Without selectors the array pointer is not used, so it may be null.
    image.ebx = selector_count > 0 ? near_offset(selectors) : 0;
    image.edi = static_cast<uint32_t>(selector_count);
    const int status = dpmi_call_with_data_segment(&image);
    // EBX held the offset of the selector array going in and holds the block's new linear address
    // coming out.
    block->address = image.ebx;
    block->handle = image.esi;
    return status;
}

int dpmi_get_page_attributes(uint32_t handle, uint32_t offset, int pages, uint16_t* attributes) {
    RegisterImage image{};
    image.eax = 0x0506;
    image.esi = handle;
    image.ebx = offset;
    image.ecx = static_cast<uint32_t>(pages);
    // The host writes one 16-bit word for each page to ES:EDX, so the array needs room for `pages`
    // entries.
    image.edx = near_offset(attributes);
    return dpmi_call_with_data_segment(&image);
}

int dpmi_set_page_attributes(uint32_t handle, uint32_t offset, int pages,
                             const uint16_t* attributes) {
    RegisterImage image{};
    image.eax = 0x0507;
    image.esi = handle;
    image.ebx = offset;
    image.ecx = static_cast<uint32_t>(pages);
    // Here the host reads the array, one word for each page, in the same registers as the get
    // function.
    image.edx = near_offset(attributes);
    return dpmi_call_with_data_segment(&image);
}

int dpmi_map_device_in_memory_block(uint32_t handle, uint32_t offset, int pages,
                                    uint32_t physical_address) {
    RegisterImage image{};
    image.eax = 0x0508;
    image.esi = handle;
    image.ebx = offset;
    image.ecx = static_cast<uint32_t>(pages);
    // EDX is a physical address here, while function 0509h below takes a linear one in the same
    // register.
    image.edx = physical_address;
    return dpmi_call(&image);
}

int dpmi_map_conventional_memory_in_memory_block(uint32_t handle, uint32_t offset, int pages,
                                                 uint32_t linear_address) {
    RegisterImage image{};
    image.eax = 0x0509;
    image.esi = handle;
    image.ebx = offset;
    image.ecx = static_cast<uint32_t>(pages);
    image.edx = linear_address;
    return dpmi_call(&image);
}

int dpmi_get_memory_block_size_and_base(DpmiMemoryBlock* block) {
    RegisterImage image{};
    image.eax = 0x050A;
    image.esi = high_half(block->handle);
    image.edi = low_half(block->handle);
    // The size comes back in SI:DI, the registers that carried the handle in. The handle in the
    // structure is left as it was.
    const int status = dpmi_call(&image);
    block->size = register_pair(image.esi, image.edi);
    block->address = register_pair(image.ebx, image.ecx);
    return status;
}
