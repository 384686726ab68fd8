/*
 * Maps physical memory, such as a device's, into linear address space and releases it again.
 */
#include "dpmi/dpmi.h"
#include "dpmi/dpmi_call.h"

int dpmi_physical_address_mapping(PhysicalMapping* mapping) {
    RegisterImage image{};
    image.eax = 0x0800;
    image.ebx = high_half(mapping->address);
    image.ecx = low_half(mapping->address);
    image.esi = high_half(mapping->size);
    image.edi = low_half(mapping->size);
    const int status = dpmi_call(&image);
    mapping->linear_address = register_pair(image.ebx, image.ecx);
    return status;
}

int dpmi_free_physical_address_mapping(PhysicalMapping* mapping) {
    RegisterImage image{};
    image.eax = 0x0801;
    // Release takes a linear address, read from `address`; the caller must put the mapping's
    // linear_address there first.
    image.ebx = high_half(mapping->address);
    image.ecx = low_half(mapping->address);
    return dpmi_call(&image);
}
