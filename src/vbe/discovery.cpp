#include <cstring>

#include "dpmi/transfer_buffer.h"
#include "platform/program_storage.h"
#include "vbe/vbe.h"

VbeInfoBlock vbe_info;
uint8_t vbe_status = 0;
PROGRAM_STORAGE(vbe_info, vbe_status);

namespace {
constexpr int FIRST_MODE = 0x100;
constexpr int LAST_MODE = 0x200;

bool succeeded(const RealModeRegisters& regs) {
    return (regs.eax & 0xFFFF) == VBE_SUCCESS;
}
} // namespace

int vbe_detect() {
    std::memset(&vbe_info, 0, sizeof vbe_info);
    // "VBE2" asks a VBE 2.0 BIOS for the whole 512-byte block.
    std::memcpy(vbe_info.VbeSignature, "VBE2", 4);
    RealModeRegisters regs{};
    regs.eax = 0x4F00;
    regs.edi = 0;
    real_mode_interrupt_buffered(0x10, &regs, &vbe_info, sizeof vbe_info);
    if (!succeeded(regs)) {
        return 0;
    }
    if (std::memcmp(vbe_info.VbeSignature, "VESA", 4) != 0) {
        std::memset(&vbe_info, 0, sizeof vbe_info);
        vbe_status = 2;
        return 0;
    }
    return 1;
}

int vbe_get_mode_info(int mode_number) {
    std::memset(&mode_info, 0, sizeof mode_info);
    RealModeRegisters regs{};
    regs.eax = 0x4F01;
    regs.ecx = static_cast<uint32_t>(mode_number) & 0xFFFF;
    regs.edi = 0;
    real_mode_interrupt_buffered(0x10, &regs, &mode_info, sizeof mode_info);
    return succeeded(regs) ? 1 : 0;
}

// Probes the numbers rather than reading the controller's mode list, and takes a mode whatever
// its attributes say: the lowest number that matches wins.
int vbe_find_mode(int x_resolution, int y_resolution, int bits_per_pixel) {
    for (int mode = FIRST_MODE; mode <= LAST_MODE; ++mode) {
        if (vbe_get_mode_info(mode) && mode_info.XResolution == x_resolution &&
            mode_info.YResolution == y_resolution && mode_info.BitsPerPixel == bits_per_pixel) {
            return mode;
        }
    }
    std::memset(&mode_info, 0, sizeof mode_info);
    return 0;
}
