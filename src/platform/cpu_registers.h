/*
 * Holds a register set as plain values. The general registers are stored whole, and the 16-bit and
 * 8-bit names are computed from them by shift and mask, so there is no second copy to keep in
 * step. Setting a part leaves the other bits of its register as they were.
 */
#pragma once
#include <cstdint>

// The register state an interrupt service sees and changes. Segment fields hold real-mode
// segments or protected-mode selectors, depending on who issued the interrupt.
struct CpuRegisters {
    uint32_t eax = 0;
    uint32_t ebx = 0;
    uint32_t ecx = 0;
    uint32_t edx = 0;
    uint32_t esi = 0;
    uint32_t edi = 0;
    uint32_t ebp = 0;
    uint16_t flags = 0;
    uint16_t es = 0;
    uint16_t ds = 0;
    uint16_t fs = 0;
    uint16_t gs = 0;

    static constexpr uint16_t CARRY = 0x0001;

    bool carry() const { return (flags & CARRY) != 0; }
    // Changes bit 0 alone; the other flags survive.
    void set_carry(bool on) { flags = on ? (flags | CARRY) : (flags & ~CARRY); }

    uint16_t ax() const { return low16(eax); }
    uint16_t bx() const { return low16(ebx); }
    uint16_t cx() const { return low16(ecx); }
    uint16_t dx() const { return low16(edx); }
    uint16_t si() const { return low16(esi); }
    uint16_t di() const { return low16(edi); }
    uint8_t al() const { return static_cast<uint8_t>(eax); }
    // The cast drops all but the low eight bits, so the upper half of EAX never shows: 12344F78h
    // gives 4Fh.
    uint8_t ah() const { return static_cast<uint8_t>(eax >> 8); }
    uint8_t bl() const { return static_cast<uint8_t>(ebx); }
    uint8_t bh() const { return static_cast<uint8_t>(ebx >> 8); }
    uint8_t cl() const { return static_cast<uint8_t>(ecx); }
    uint8_t ch() const { return static_cast<uint8_t>(ecx >> 8); }
    uint8_t dl() const { return static_cast<uint8_t>(edx); }
    uint8_t dh() const { return static_cast<uint8_t>(edx >> 8); }

    void set_ax(uint16_t v) { set_low16(eax, v); }
    void set_bx(uint16_t v) { set_low16(ebx, v); }
    void set_cx(uint16_t v) { set_low16(ecx, v); }
    void set_dx(uint16_t v) { set_low16(edx, v); }
    void set_si(uint16_t v) { set_low16(esi, v); }
    void set_di(uint16_t v) { set_low16(edi, v); }
    void set_al(uint8_t v) { eax = (eax & ~0xFFu) | v; }
    // Clears bits 8 to 15 before merging the new byte: with EAX 12345678h, setting 4Fh gives
    // 12344F78h.
    void set_ah(uint8_t v) { eax = (eax & ~0xFF00u) | (uint32_t{v} << 8); }
    void set_bh(uint8_t v) { ebx = (ebx & ~0xFF00u) | (uint32_t{v} << 8); }
    void set_bl(uint8_t v) { ebx = (ebx & ~0xFFu) | v; }

  private:
    static uint16_t low16(uint32_t r) { return static_cast<uint16_t>(r); }
    static void set_low16(uint32_t& r, uint16_t v) { r = (r & 0xFFFF0000u) | v; }
};
