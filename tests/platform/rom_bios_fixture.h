/*
 * Puts a packaged video BIOS ROM into an emulated PC and lets a test call its interrupt 10h with
 * chosen registers. start must succeed first: call and both pointer helpers go through machine,
 * which is null until then. A test fills or reads memory through those pointers, and field takes
 * typed values out of it.
 */
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "host/options/video_bios_path.h"
#include "platform/machine.h"
#include "platform/pc.h"
#include "platform/rom_video_bios.h"

// A PC with a real video BIOS ROM on interrupt 10h; skipped when the ROM's package is missing.
class RomBiosMachine {
  public:
    static constexpr uint16_t BLOCK_SEGMENT = 0x2000; // caller blocks live at 2000:0000

    // Returns false (and says why) when the ROM is not installed.
    bool start(const std::string& rom_name, std::string& why) {
        const VideoBiosRomFile* file = find_video_bios_rom(rom_name);
        if (file == nullptr) {
            why = "no ROM called " + rom_name;
            return false;
        }
        std::optional<RomImage> rom = load_video_bios_rom(*file, video_bios_rom_path(*file), why);
        if (!rom) {
            return false;
        }
        machine = make_pc(standard_card());
        bios = install_rom_video_bios(*machine, std::move(*rom));
        return true;
    }

    // Returns the registers as the ROM left them. ES is the caller block's segment, so a function
    // taking ES:DI works on block(di).
    CpuRegisters call(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0,
                      uint16_t di = 0) {
        CpuRegisters r;
        r.set_ax(ax);
        r.set_bx(bx);
        r.set_cx(cx);
        r.set_dx(dx);
        r.set_di(di);
        r.es = BLOCK_SEGMENT;
        machine->interrupt(0x10, r);
        return r;
    }

    uint8_t* block(uint16_t offset = 0) {
        return machine->conventional() + BLOCK_SEGMENT * 16 + offset;
    }
    // Segment times 16 plus offset: C00086B4h is byte C86B4h.
    uint8_t* real_mode(uint32_t far_pointer) {
        return machine->conventional() + (far_pointer >> 16) * 16 + (far_pointer & 0xFFFF);
    }

    std::unique_ptr<Machine> machine;
    std::shared_ptr<RomVideoBios> bios;
};

// Copying allows unaligned offsets, such as a 32-bit pointer at offset 6.
template <typename T> T field(const uint8_t* block, size_t offset) {
    T value;
    std::memcpy(&value, block + offset, sizeof value);
    return value;
}
