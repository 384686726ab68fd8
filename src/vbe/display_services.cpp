#include "dpmi/real_mode.h"
#include "dpmi/transfer_buffer.h"
#include "platform/runtime.h"
#include "vbe/vbe.h"

namespace {
constexpr int DAC_REGISTERS = 256;
constexpr int DAC_ENTRY_BYTES = 3;

uint8_t high_byte(uint32_t value) {
    return static_cast<uint8_t>(value >> 8);
}

uint16_t data_segment() {
    SegmentImage segments;
    read_segment_registers(&segments);
    return segments.ds;
}

// The block services bring the transfer buffer into being themselves, and never move more
// than the DAC holds, which also keeps them inside the buffer.
bool prepare_dac_transfer(int count) {
    if (count < 0 || count > DAC_REGISTERS) {
        return false;
    }
    if (DosTransferBuffer.selector == 0) {
        allocate_transfer_buffer();
    }
    return true;
}

void dac_block_call(uint32_t function, int first_register, int count) {
    RealModeRegisters regs{};
    regs.eax = function;
    regs.ebx = static_cast<uint32_t>(first_register) & 0xFFFF;
    regs.ecx = static_cast<uint32_t>(count) & 0xFFFF;
    regs.edx = DosTransferBuffer.real_offset;
    regs.es = static_cast<uint16_t>(DosTransferBuffer.segment);
    real_mode_interrupt(0x10, &regs);
}
} // namespace

bool vbe_set_dac_width_8() {
    RealModeRegisters regs{};
    regs.eax = 0x4F08;
    regs.ebx = 0x0800; // set the format: 8 bits
    real_mode_interrupt(0x10, &regs);
    const uint16_t answered = low16(regs.eax);
    if (answered != VBE_SUCCESS || high_byte(regs.ebx) == 6) {
        return false;
    }
    regs = RealModeRegisters{};
    regs.eax = 0x4F08;
    regs.ebx = 0x0001; // get the format
    real_mode_interrupt(0x10, &regs);
    if (low16(regs.eax) != answered) {
        return false;
    }
    return high_byte(regs.ebx) == 8;
}

// A BIOS without the function has the standard 6-bit DAC.
bool vbe_set_dac_width_6() {
    RealModeRegisters regs{};
    regs.eax = 0x4F08;
    regs.ebx = 0x0600; // set the format: 6 bits
    real_mode_interrupt(0x10, &regs);
    return low16(regs.eax) != VBE_SUCCESS || high_byte(regs.ebx) == 6;
}

void vga_set_dac_block(int first_register, int count, const void* block) {
    if (!prepare_dac_transfer(count)) {
        return;
    }
    far_copy(data_segment(), near_offset(block), static_cast<uint16_t>(DosTransferBuffer.selector),
             DosTransferBuffer.offset, static_cast<uint32_t>(count * DAC_ENTRY_BYTES));
    dac_block_call(0x1012, first_register, count);
}

int vga_get_dac_block(int first_register, int count, void* block) {
    if (!prepare_dac_transfer(count)) {
        return 0;
    }
    dac_block_call(0x1017, first_register, count);
    const int bytes = count * DAC_ENTRY_BYTES;
    far_copy(static_cast<uint16_t>(DosTransferBuffer.selector), DosTransferBuffer.offset,
             data_segment(), near_offset(block), static_cast<uint32_t>(bytes));
    return bytes;
}

void vbe_set_display_start(int pixel, int scan_line) {
    RealModeRegisters regs{};
    regs.eax = 0x4F07;
    regs.ebx = 0x0000; // set the display start, not waiting for the retrace
    regs.ecx = static_cast<uint32_t>(pixel) & 0xFFFF;
    regs.edx = static_cast<uint32_t>(scan_line) & 0xFFFF;
    real_mode_interrupt(0x10, &regs);
}
