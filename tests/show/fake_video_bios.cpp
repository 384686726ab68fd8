/*
 * Stands in for the video BIOS on INT 10h: records each call's incoming registers, then answers
 * the VBE functions from fields a test can change between calls. Information blocks are written
 * straight into the machine's memory at the caller's ES:DI. The handler keeps pointers to both the
 * fake and the machine, so the fake must outlive any INT 10h raised after install.
 */
#include "show/fake_video_bios.h"

#include <cstring>

#include "platform/memory_words.h"

namespace {
// Real-mode addressing: ES 0x1234 with DI 0x0010 gives 0x12350.
uint8_t* block_at(Machine& machine, const CpuRegisters& r, uint32_t length) {
    return machine.linear_view(uint32_t{r.es} * 16 + r.di(), length);
}
} // namespace

void FakeVideoBios::install(Machine& machine) {
    machine.set_interrupt(0x10, [this, &machine](CpuRegisters& r) { answer(machine, r); });
}

std::vector<CpuRegisters> FakeVideoBios::calls_of(uint16_t ax) const {
    std::vector<CpuRegisters> found;
    for (const CpuRegisters& r : calls) {
        if (r.ax() == ax) {
            found.push_back(r);
        }
    }
    return found;
}

void FakeVideoBios::answer(Machine& machine, CpuRegisters& r) {
    calls.push_back(r);
    if (r.ah() != 0x4F) {
        return;
    }
    // AX keeps its 0x4Fxx value, so the caller does not find the 0x4F in AL that marks a supported
    // function.
    if (!vbe_present) {
        return;
    }
    switch (r.al()) {
    case 0x00: {
        uint8_t* block = block_at(machine, r, 512);
        // Saved before the answer overwrites the same four bytes.
        std::memcpy(signature_given, block, 4);
        if (writes_signature) {
            std::memcpy(block, "VESA", 4);
        }
        put16(block + 4, vbe_version);
        r.set_ax(0x004F);
        break;
    }
    case 0x01: {
        uint8_t* block = block_at(machine, r, 256);
        // Failure stands unless a listed mode matches. A mode with query_fails still fills the
        // block but reports 0x014F.
        r.set_ax(0x014F);
        for (const FakeMode& mode : modes) {
            if (mode.number != r.cx()) {
                continue;
            }
            put16(block + 0x00, mode.attributes);
            put16(block + 0x04, static_cast<uint16_t>(mode.granularity_kb));
            put16(block + 0x10, static_cast<uint16_t>(mode.width * 4));
            put16(block + 0x12, static_cast<uint16_t>(mode.width));
            put16(block + 0x14, static_cast<uint16_t>(mode.height));
            block[0x19] = static_cast<uint8_t>(mode.bits_per_pixel);
            put32(block + 0x28, mode.linear_buffer);
            r.set_ax(mode.query_fails ? 0x014F : 0x004F);
        }
        break;
    }
    case 0x02:
        r.set_ax(set_mode_answer);
        break;
    case 0x06:
        // BL 0 sets the scan line length; other values get the current one reported.
        if (r.bl() == 0x00) {
            r.set_ax(scan_line_set_answer);
        } else {
            r.set_bx(scan_line_bytes);
            r.set_ax(0x004F);
        }
        break;
    case 0x08:
        if (r.bl() == 0x00) {
            r.set_bh(dac_width_after_set);
            r.set_ax(dac_set_answer);
        } else {
            r.set_bh(dac_width_reported);
            r.set_ax(0x004F);
        }
        break;
    default:
        r.set_ax(0x014F);
        break;
    }
}
