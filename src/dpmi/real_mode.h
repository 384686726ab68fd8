#pragma once
#include <cstddef>
#include <cstdint>

// The registers of a real-mode interrupt, in the layout of the DPMI real-mode call structure.
// The 16- and 8-bit registers are the low parts of the 32-bit fields (AX at 1Ch, AH at 1Dh).
#pragma pack(push, 1)
struct RealModeRegisters {
    uint32_t edi;
    uint32_t esi;
    uint32_t ebp;
    uint32_t reserved;
    uint32_t ebx;
    uint32_t edx;
    uint32_t ecx;
    uint32_t eax;
    uint16_t flags;
    uint16_t es;
    uint16_t ds;
    uint16_t fs;
    uint16_t gs;
    uint16_t ip;
    uint16_t cs;
    uint16_t sp;
    uint16_t ss;
};
#pragma pack(pop)

// A 16-bit register: the low part of its 32-bit field.
inline uint16_t low16(uint32_t value) {
    return static_cast<uint16_t>(value);
}

static_assert(sizeof(RealModeRegisters) == 50);
static_assert(offsetof(RealModeRegisters, edi) == 0x00);
static_assert(offsetof(RealModeRegisters, esi) == 0x04);
static_assert(offsetof(RealModeRegisters, ebp) == 0x08);
static_assert(offsetof(RealModeRegisters, reserved) == 0x0C);
static_assert(offsetof(RealModeRegisters, ebx) == 0x10);
static_assert(offsetof(RealModeRegisters, edx) == 0x14);
static_assert(offsetof(RealModeRegisters, ecx) == 0x18);
static_assert(offsetof(RealModeRegisters, eax) == 0x1C);
static_assert(offsetof(RealModeRegisters, flags) == 0x20);
static_assert(offsetof(RealModeRegisters, es) == 0x22);
static_assert(offsetof(RealModeRegisters, ds) == 0x24);
static_assert(offsetof(RealModeRegisters, fs) == 0x26);
static_assert(offsetof(RealModeRegisters, gs) == 0x28);
static_assert(offsetof(RealModeRegisters, ip) == 0x2A);
static_assert(offsetof(RealModeRegisters, cs) == 0x2C);
static_assert(offsetof(RealModeRegisters, sp) == 0x2E);
static_assert(offsetof(RealModeRegisters, ss) == 0x30);

// Has the DPMI host run real-mode interrupt `interrupt` with the registers of `regs`, and puts
// the registers it left back into `regs`. Returns the real-mode flags afterwards.
uint32_t real_mode_interrupt(int interrupt, RealModeRegisters* regs);
