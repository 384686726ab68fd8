/*
 * Sets a VBE mode in stages: query its block, prepare the linear buffer and window shift, pick the
 * final mode number, then issue the set call and settle the row length. The order matters, because
 * later stages read mode_info and linear_buffer_mapped as earlier ones left them. A stage that
 * returns 0 ends vbe_init_mode() before the next begins.
 */
#include "dpmi/real_mode.h"
#include "platform/program_storage.h"
#include "vbe/vbe.h"

uint8_t granularity_shift = 0;
uint8_t linear_buffer_mapped = 0;
uint32_t linear_buffer_base = 0;
uint16_t linear_buffer_selector = 0;
PROGRAM_STORAGE(granularity_shift, linear_buffer_mapped, linear_buffer_base,
                linear_buffer_selector);

namespace {
constexpr uint16_t SCAN_LINE_SEQUENCE_ENDED = 0x0002;
constexpr int16_t MODE_SUPPORTED = 0x0001;
constexpr int16_t LINEAR_BUFFER_AVAILABLE = 0x0080;
constexpr int LINEAR_BUFFER_MODE_BIT = 0x4000;
constexpr int LOWEST_VBE_MODE = 0x100;
constexpr int BANK_KB = 64;
constexpr int LARGEST_SHIFT = 7; // 64 >> 7 == 0, a granularity of 0
} // namespace

int vbe_init_mode(int mode_number) {
    if (!vbe_get_mode_info(mode_number)) {
        return 0;
    }
    if (!vbe_prepare_mode()) {
        return 0;
    }
    if (!vbe_apply_mode(mode_number)) {
        return 0;
    }
    // The version comes from vbe_info, so vbe_detect() has to fill it first; with a zeroed block
    // even a successful set returns 0.
    return vbe_info.VbeVersion;
}

int vbe_prepare_mode() {
    granularity_shift = 0;
    vbe_status = 0;
    linear_buffer_mapped = 0;
    if ((mode_info.ModeAttributes & MODE_SUPPORTED) != 0 &&
        (mode_info.ModeAttributes & LINEAR_BUFFER_AVAILABLE) != 0) {
        vbe_map_linear_buffer(mode_info.PhysBasePtr, &linear_buffer_selector);
        // vbe_status was cleared above, so this is 1 only if the mapping went through.
        linear_buffer_mapped = vbe_status;
    }
    // Worked out with the linear buffer mapped too: the presentation still moves the window.
    // A granularity that no shift of the 64 KB bank reaches cannot be presented at all.
    int shift = 0;
    // A WinGranularity of 4 stops at shift 4 (64 >> 4), and 64 stops at 0. A value such as 48
    // matches nothing, leaves shift at 8 and fails.
    while (shift <= LARGEST_SHIFT && (BANK_KB >> shift) != mode_info.WinGranularity) {
        ++shift;
    }
    if (shift > LARGEST_SHIFT) {
        return 0;
    }
    granularity_shift = static_cast<uint8_t>(shift);
    return 1;
}

int vbe_apply_mode(int mode_number) {
    if (mode_number < LOWEST_VBE_MODE) {
        fatal_error("Impossible", mode_number);
    }
    // Bit 14 asks the BIOS for the linear frame buffer: 0x101 becomes 0x4101.
    if (linear_buffer_mapped != 0) {
        mode_number |= LINEAR_BUFFER_MODE_BIT;
    }
    return vbe_set_mode(mode_number);
}

int vbe_set_mode(int mode_number) {
    RealModeRegisters regs{};
    regs.eax = 0x4F02;
    regs.ebx = static_cast<uint32_t>(mode_number) & 0xFFFF;
    real_mode_interrupt(0x10, &regs);
    if (low16(regs.eax) != VBE_SUCCESS) {
        return 0;
    }
    // Comes after the set because function 4F06h works on the current mode.
    vbe_set_scan_line_length(mode_info.XResolution);
    return 1;
}

void vbe_set_scan_line_length(int pixels) {
    RealModeRegisters regs{};
    regs.eax = 0x4F06;
    regs.ebx = 0x0000; // set the length in pixels
    regs.ecx = static_cast<uint32_t>(pixels) & 0xFFFF;
    regs.edx = 0;
    real_mode_interrupt(0x10, &regs);
    if (low16(regs.eax) == SCAN_LINE_SEQUENCE_ENDED) {
        return;
    }
    regs = RealModeRegisters{};
    regs.eax = 0x4F06;
    regs.ebx = 0x0001; // get the current length
    regs.edx = 0;
    real_mode_interrupt(0x10, &regs);
    // BX carries the row length in bytes, which render_fractal() uses to step between rows. A zero
    // answer keeps the value from the mode query.
    if (low16(regs.ebx) != 0) {
        mode_info.BytesPerScanLine = static_cast<int16_t>(low16(regs.ebx));
    }
}
