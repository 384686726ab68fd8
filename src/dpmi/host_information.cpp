/*
 * Asks the host about itself and its memory. Short answers come back in registers and are unpacked
 * here; longer ones are written by the host straight into the caller's buffer, addressed through
 * ES:EDI.
 */
#include "dpmi/dpmi.h"
#include "dpmi/dpmi_call.h"

int dpmi_get_version(DpmiVersionRaw* version) {
    RegisterImage image{};
    image.eax = 0x0400;
    const int status = dpmi_call(&image);
    // AH is the major and AL the minor version, in binary: 005Ah means 0 and 90, that is version
    // 0.90.
    version->major = static_cast<uint8_t>(image.eax >> 8);
    version->minor = static_cast<uint8_t>(image.eax);
    version->host_flags = static_cast<uint16_t>(image.ebx);
    version->processor = static_cast<uint8_t>(image.ecx);
    return status;
}

int dpmi_get_capabilities(int* capabilities, uint8_t vendor[128]) {
    RegisterImage image{};
    image.eax = 0x0401;
    image.edi = near_offset(vendor);
    // Two answers arrive together: the flags in AX and the vendor block in the 128-byte buffer.
    const int status = dpmi_call_with_data_segment(&image);
    *capabilities = static_cast<int>(low_half(image.eax));
    return status;
}

int dpmi_get_free_memory_information(DpmiFreeMemoryInformation* block) {
    RegisterImage image{};
    image.eax = 0x0500;
    // The host fills all 48 bytes, so the packed layout of the structure must not change.
    image.edi = near_offset(block);
    return dpmi_call_with_data_segment(&image);
}

int dpmi_get_memory_information(uint8_t information[128]) {
    RegisterImage image{};
    image.eax = 0x050B;
    image.edi = near_offset(information);
    return dpmi_call_with_data_segment(&image);
}
