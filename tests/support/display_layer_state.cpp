/*
 * Overwrites the globals directly and makes no BIOS or DPMI call, so nothing mapped or allocated
 * is released here.
 */
#include "support/display_layer_state.h"

#include <cstring>

#include "dpmi/dpmi.h"
#include "dpmi/transfer_buffer.h"
#include "vbe/vbe.h"
#include "video/presentation.h"

void reset_display_layer_state() {
    std::memset(&mode_info, 0, sizeof mode_info);
    std::memset(&vbe_info, 0, sizeof vbe_info);
    vbe_status = 0;
    granularity_shift = 0;
    linear_presentation = 0;
    linear_buffer_mapped = 0;
    linear_buffer_base = 0;
    linear_buffer_selector = 0;
    linear_buffer_record = LinearBufferRecord{0, 0};
    // The one start value that is not zero: the first field begins at 4096.
    DosTransferBuffer = TransferBuffer{4096, 0, 0, 0, 0};
    last_dos_segment = 0;
}
