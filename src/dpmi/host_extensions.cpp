/*
 * Wraps the host's optional services: vendor entry points, debug watchpoints, resident programs,
 * shared memory and coprocessor control. A wrapper fills a zeroed register image, issues the
 * interrupt and unpacks what came back. A watchpoint or shared memory handle obtained from the
 * host has to be kept by the caller, because nothing is remembered here between calls.
 */
#include "dpmi/dpmi.h"
#include "dpmi/dpmi_call.h"

int dpmi_get_vendor_specific_api_entry_point(const char* vendor, DpmiFarAddress* entry) {
    RegisterImage image{};
    image.eax = 0x0A00;
    // The name is passed in DS:ESI, so it has to lie in the program's data segment.
    image.esi = near_offset(vendor);
    SegmentImage segments;
    // The entry point comes back in ES:EDI, hence the overload that hands back the segment
    // registers.
    const int status = dpmi_call_with_data_segment(&image, &segments);
    entry->selector = segments.es;
    entry->offset = image.edi;
    return status;
}

int dpmi_set_debug_watchpoint(uint32_t address, int size, int type, int* handle) {
    RegisterImage image{};
    image.eax = 0x0B00;
    image.ebx = high_half(address);
    image.ecx = low_half(address);
    // DH is the type and DL the size: a 4-byte write watchpoint (type 1, size 4) gives 0104h.
    image.edx = (static_cast<uint32_t>(type) & 0xFF) << 8 | (static_cast<uint32_t>(size) & 0xFF);
    const int status = dpmi_call(&image);
    *handle = static_cast<int>(low_half(image.ebx));
    return status;
}

int dpmi_clear_debug_watchpoint(int handle) {
    RegisterImage image{};
    image.eax = 0x0B01;
    image.ebx = low_half(static_cast<uint32_t>(handle));
    return dpmi_call(&image);
}

int dpmi_get_state_of_debug_watchpoint(int handle, int* triggered) {
    RegisterImage image{};
    image.eax = 0x0B02;
    image.ebx = low_half(static_cast<uint32_t>(handle));
    // Bit 0 of AX is the triggered flag; the other bits are dropped so that the caller sees 0 or
    // 1.
    const int status = dpmi_call(&image);
    *triggered = static_cast<int>(image.eax & 1);
    return status;
}

int dpmi_reset_debug_watchpoint(int handle) {
    RegisterImage image{};
    image.eax = 0x0B03;
    image.ebx = low_half(static_cast<uint32_t>(handle));
    return dpmi_call(&image);
}

int dpmi_install_resident_service_provider_callback(uint8_t* structure) {
    RegisterImage image{};
    image.eax = 0x0C00;
    // The host gets an ES:EDI pointer to the caller's structure, not a copy made here.
    image.edi = near_offset(structure);
    return dpmi_call_with_data_segment(&image);
}

int dpmi_terminate_and_stay_resident(int return_code, uint32_t paragraphs) {
    RegisterImage image{};
    image.eax = 0x0C01;
    // BL carries the exit code, so -1 is passed as FFh.
    image.ebx = static_cast<uint32_t>(return_code) & 0xFF;
    image.edx = paragraphs;
    return dpmi_call(&image);
}

int dpmi_allocate_shared_memory(uint8_t* request) {
    RegisterImage image{};
    image.eax = 0x0D00;
    // The request block serves for both input and output: the host writes its answer, including
    // the handle, into it.
    image.edi = near_offset(request);
    return dpmi_call_with_data_segment(&image);
}

int dpmi_free_shared_memory(uint32_t handle) {
    RegisterImage image{};
    image.eax = 0x0D01;
    // Shared memory handles travel in SI:DI: 00120034h is split into 0012h and 0034h.
    image.esi = high_half(handle);
    image.edi = low_half(handle);
    return dpmi_call(&image);
}

int dpmi_serialize_on_shared_memory(uint32_t handle, int flags) {
    RegisterImage image{};
    image.eax = 0x0D02;
    image.esi = high_half(handle);
    image.edi = low_half(handle);
    // The flags go in DX, beside the handle in SI:DI.
    image.edx = low_half(static_cast<uint32_t>(flags));
    return dpmi_call(&image);
}

int dpmi_free_serialization_on_shared_memory(uint32_t handle, int flags) {
    RegisterImage image{};
    image.eax = 0x0D03;
    image.esi = high_half(handle);
    image.edi = low_half(handle);
    image.edx = low_half(static_cast<uint32_t>(flags));
    return dpmi_call(&image);
}

int dpmi_get_coprocessor_status(int* status_word) {
    RegisterImage image{};
    image.eax = 0x0E00;
    // AX is both the function number going in and the status word coming out, so it is read after
    // the call.
    const int status = dpmi_call(&image);
    *status_word = static_cast<int>(low_half(image.eax));
    return status;
}

int dpmi_set_coprocessor_emulation(int bits) {
    RegisterImage image{};
    image.eax = 0x0E01;
    image.ebx = low_half(static_cast<uint32_t>(bits));
    return dpmi_call(&image);
}

int dpmi_get_extender_information(RegisterImage* answer) {
    RegisterImage image{};
    image.eax = 0xEEFF;
    // The whole image is handed over undecoded, carry included.
    const int status = dpmi_call(&image);
    *answer = image;
    return status;
}

uint32_t release_time_slice() {
    RegisterImage image{};
    image.eax = 0x1680;
    // This goes to the multiplex interrupt, not INT 31h, so there is no carry verdict. A host that
    // supports the call clears AL, turning 1680h into 1600h.
    return interrupt_call(0x2F, &image, &image);
}
