/*
 * Lends real-mode services a block of DOS memory, obtained on first use and kept until it is
 * freed. A buffered interrupt copies the caller's bytes into the block, points ES at its segment,
 * issues the interrupt and copies the same number of bytes back. DosTransferBuffer carries the
 * block's selector and segment from call to call. Two separate queries unpack the host's version
 * flags and report its largest free block.
 */
#include "dpmi/transfer_buffer.h"

#include "dpmi/dpmi.h"
#include "dpmi/fatal_error.h"
#include "platform/program_storage.h"
#include "platform/runtime.h"

TransferBuffer DosTransferBuffer = {TRANSFER_BUFFER_BYTES, 0, 0, 0, 0};

namespace {
// The host writes the block through ES:EDI, so it must be static storage.
DpmiFreeMemoryInformation free_memory_information;
PROGRAM_STORAGE(DosTransferBuffer, free_memory_information);

uint16_t data_segment() {
    SegmentImage segments;
    read_segment_registers(&segments);
    return segments.ds;
}
} // namespace

void allocate_transfer_buffer() {
    if (DosTransferBuffer.selector != 0) {
        return;
    }
    uint32_t selector = 0;
    // Every buffered call writes through this selector: without a block there is no going on.
    if (dpmi_allocate_dos_memory_block(DosTransferBuffer.size, &selector) != 0) {
        fatal_error("Cannot allocate DOS memory", static_cast<int>(last_dos_segment));
    }
    DosTransferBuffer.selector = selector;
    DosTransferBuffer.segment = last_dos_segment;
}

void free_transfer_buffer() {
    dpmi_free_dos_memory_block(DosTransferBuffer.selector);
    // A zero selector makes the next buffered call allocate a new block instead of writing through
    // the freed one.
    DosTransferBuffer.selector = 0;
}

void real_mode_interrupt_buffered(int interrupt, RealModeRegisters* regs, void* block, int count) {
    if (DosTransferBuffer.selector == 0) {
        allocate_transfer_buffer();
    }
    // Only ES is filled in here; the offset register the service reads stays as the caller set it.
    regs->es = static_cast<uint16_t>(DosTransferBuffer.segment);
    const uint16_t ds = data_segment();
    const auto bytes = static_cast<uint32_t>(count);
    far_copy(ds, near_offset(block), static_cast<uint16_t>(DosTransferBuffer.selector),
             DosTransferBuffer.offset, bytes);
    real_mode_interrupt(interrupt, regs);
    // The whole count is copied back, so bytes the service leaves alone return with the values
    // they went in with.
    far_copy(static_cast<uint16_t>(DosTransferBuffer.selector), DosTransferBuffer.offset, ds,
             near_offset(block), bytes);
}

void dpmi_version_info(DpmiVersionInfo* info) {
    DpmiVersionRaw raw{};
    dpmi_get_version(&raw);
    info->major = raw.major;
    info->minor = raw.minor;
    // Bits 0 and 1 become separate 0 or 1 values: flags of 2 give is_32_bit 0 and
    // reflects_to_real_mode 1.
    info->is_32_bit = (raw.host_flags & 1) != 0 ? 1 : 0;
    info->reflects_to_real_mode = (raw.host_flags & 2) != 0 ? 1 : 0;
    info->processor = raw.processor;
}

uint32_t largest_free_block() {
    dpmi_get_free_memory_information(&free_memory_information);
    return free_memory_information.largest_available_block_bytes;
}
