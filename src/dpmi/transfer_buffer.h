#pragma once
#include <cstdint>

#include "dpmi/real_mode.h"

// The block of conventional memory through which services that take a memory block reach the
// caller's data: real-mode code sees it at segment:real_offset, the program at selector:offset.
struct TransferBuffer {
    int32_t size;
    uint32_t selector; // 0 while no block is held
    uint32_t offset;
    uint32_t segment;
    uint16_t real_offset;
};

constexpr int32_t TRANSFER_BUFFER_BYTES = 4096;
extern TransferBuffer DosTransferBuffer;

// As real_mode_interrupt, with the `count` bytes at `block` (static storage of the program)
// placed at the start of the transfer buffer for the call and copied back after it; ES in
// `regs` is set to the buffer's segment.
void real_mode_interrupt_buffered(int interrupt, RealModeRegisters* regs, void* block, int count);
void allocate_transfer_buffer();
void free_transfer_buffer();

struct DpmiVersionInfo {
    uint8_t major;
    uint8_t minor;
    uint8_t is_32_bit;
    uint8_t reflects_to_real_mode;
    uint8_t processor;
};

void dpmi_version_info(DpmiVersionInfo* info);
// The largest free memory block the host can allocate, in bytes.
uint32_t largest_free_block();
