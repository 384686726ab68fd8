/*
 * Maps a mode's physical frame buffer into linear memory and gives it a data descriptor of its
 * own. linear_buffer_record remembers what the last call made, so a repeated call releases that
 * before making anew. Results go back through the selector argument, linear_buffer_base and
 * vbe_status.
 */
#include "dpmi/dpmi.h"
#include "platform/program_storage.h"
#include "vbe/vbe.h"

LinearBufferRecord linear_buffer_record = {0, 0};
PROGRAM_STORAGE(linear_buffer_record);

namespace {
constexpr uint32_t LINEAR_BUFFER_SIZE = 0x3FFFFF; // 4 MB, also the segment's limit
// Present, privilege 0, writable expand-up data; limit counted in 4 KB pages.
constexpr int LINEAR_BUFFER_RIGHTS = 0x8092;
} // namespace

int vbe_map_linear_buffer(uint32_t physical_address, uint16_t* selector) {
    // Each field is zeroed once released, and a zero field is skipped, so the first call frees
    // nothing.
    if (linear_buffer_record.linear_address != 0) {
        PhysicalMapping old{};
        old.address = linear_buffer_record.linear_address;
        dpmi_free_physical_address_mapping(&old);
        linear_buffer_record.linear_address = 0;
    }
    if (linear_buffer_record.selector != 0) {
        dpmi_free_ldt_descriptor(static_cast<int>(linear_buffer_record.selector));
        linear_buffer_record.selector = 0;
    }
    linear_buffer_record.selector = static_cast<uint32_t>(dpmi_allocate_ldt_descriptors(1));
    const int descriptor = static_cast<int>(linear_buffer_record.selector);
    if (dpmi_set_descriptor_access_rights(descriptor, LINEAR_BUFFER_RIGHTS) != 0) {
        fatal_error("PM right failed", 8);
    }
    PhysicalMapping mapping{};
    mapping.address = physical_address;
    mapping.size = LINEAR_BUFFER_SIZE;
    if (dpmi_physical_address_mapping(&mapping) != 0) {
        fatal_error("Cannot remap address", static_cast<int32_t>(mapping.address));
    }
    linear_buffer_record.linear_address = mapping.linear_address;
    dpmi_set_segment_base_address(descriptor, linear_buffer_record.linear_address);
    dpmi_set_segment_limit(descriptor, LINEAR_BUFFER_SIZE);
    // Read back so that the record and linear_buffer_base hold the base the descriptor reports,
    // not just the one requested.
    dpmi_get_segment_base_address(descriptor, &linear_buffer_record.linear_address);
    linear_buffer_base = linear_buffer_record.linear_address;
    // vbe_prepare_mode() copies this into linear_buffer_mapped; the return value is 0 on every
    // return.
    vbe_status = 1;
    *selector = static_cast<uint16_t>(linear_buffer_record.selector);
    return 0;
}
