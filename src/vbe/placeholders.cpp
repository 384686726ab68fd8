// Interim display set-up until the VBE layer and the real-mode bridge exist: the mode is set with
// direct interrupts, which the emulated BIOS accepts, and mode_info is filled from the card.
#include <cstring>

#include "platform/machine.h"
#include "platform/runtime.h"
#include "vbe/mode_info.h"
#include "vbe/vbe.h"
#include "video/presentation.h"

namespace {
constexpr uint16_t INTERIM_MODE = 0x10F;
constexpr uint32_t SCRATCH = 0x90000; // a free paragraph of conventional memory

uint16_t video_interrupt(uint16_t ax, uint16_t bx, uint16_t cx, uint32_t es = 0) {
    CpuRegisters r;
    r.set_ax(ax);
    r.set_bx(bx);
    r.set_cx(cx);
    r.es = static_cast<uint16_t>(es >> 4);
    current_machine().interrupt(0x10, r);
    return r.ax();
}
} // namespace

int vbe_detect() {
    uint8_t* block = linear_memory(SCRATCH, 512);
    std::memcpy(block, "VBE2", 4);
    return video_interrupt(0x4F00, 0, 0, SCRATCH) == 0x004F && std::memcmp(block, "VESA", 4) == 0;
}

int vbe_find_mode(int, int, int) {
    return INTERIM_MODE;
}

int vbe_init_mode(int mode_number) {
    if (video_interrupt(0x4F01, 0, static_cast<uint16_t>(mode_number), SCRATCH) != 0x004F) {
        return 0;
    }
    std::memcpy(&mode_info, linear_memory(SCRATCH, sizeof mode_info), sizeof mode_info);
    granularity_shift = 0;
    if (video_interrupt(0x4F02, static_cast<uint16_t>(mode_number), 0) != 0x004F) {
        return 0;
    }
    return 0x0200;
}

void set_text_mode(int mode) {
    video_interrupt(static_cast<uint16_t>(mode), 0, 0);
}
