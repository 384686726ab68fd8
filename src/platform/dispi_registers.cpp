/*
 * Keeps the dispi register file consistent with the size of video memory and copies it onto the
 * card. A write first stores a bounded value, then `fix_up` settles the values that depend on each
 * other, then `mirror_onto_card` passes them on. While the interface is disabled the registers
 * still change, but the mirror step does nothing. ENABLE takes its own path, because switching on
 * also resets the view and sets the mode.
 */
#include "platform/dispi_registers.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "platform/video_card.h"

namespace {
constexpr uint32_t BANK_BYTES = 64 * 1024;
constexpr uint16_t FIRST_ID = 0xB0C0;
constexpr uint16_t LATEST_ID = 0xB0C5;

bool valid_depth(uint16_t bpp) {
    return bpp == 4 || bpp == 8 || bpp == 15 || bpp == 16 || bpp == 24 || bpp == 32;
}
} // namespace

DispiRegisters::DispiRegisters(VideoCard& card)
    : card_(card), bank_count_(std::max<uint32_t>(1, card.vram_size() / BANK_BYTES)) {
    regs_[ID] = LATEST_ID;
    regs_[XRES] = 640;
    regs_[YRES] = 480;
    regs_[BPP] = 8;
    // Also gives `line_bytes_` its first nonzero value, which `read` divides by for VIRT_HEIGHT.
    fix_up();
}

uint32_t DispiRegisters::bytes_for_width(uint32_t pixels) const {
    const uint16_t bpp = regs_[BPP];
    if (bpp == 4) {
        return pixels / 2;
    }
    // Rounds up to whole bytes per pixel: 15 bits take (15 + 7) / 8 = 2.
    return pixels * ((bpp + 7u) / 8u);
}

uint16_t DispiRegisters::read(uint16_t index) const {
    // While GETCAPS is set, the three size registers report their maximum instead of the current
    // value; the stored values are untouched.
    const bool caps = (regs_[ENABLE] & GETCAPS) != 0;
    switch (index) {
    case XRES:
        return caps ? MAX_XRES : regs_[XRES];
    case YRES:
        return caps ? MAX_YRES : regs_[YRES];
    case BPP:
        return caps ? MAX_BPP : regs_[BPP];
    case VIRT_HEIGHT:
        return static_cast<uint16_t>(std::min<uint32_t>(0xFFFF, card_.vram_size() / line_bytes_));
    case VIDEO_MEMORY_64K:
        return static_cast<uint16_t>(std::min<uint32_t>(0xFFFF, bank_count_));
    default:
        return index < COUNT ? regs_[index] : 0;
    }
}

void DispiRegisters::write(uint16_t index, uint16_t value) {
    switch (index) {
    case ID:
        if (value >= FIRST_ID && value <= LATEST_ID) {
            regs_[ID] = value;
        }
        return;
    case XRES:
        // Rounded down to a multiple of 8, then bounded: 805 becomes 800, and 0 becomes 8.
        regs_[XRES] = std::clamp<uint16_t>(value & ~7u, 8, MAX_XRES);
        break;
    case YRES:
        regs_[YRES] = std::clamp<uint16_t>(value, 1, MAX_YRES);
        break;
    case BPP:
        regs_[BPP] = valid_depth(value) ? value : 8;
        break;
    case ENABLE:
        enable(value);
        return;
    case BANK: {
        // The BIOS finds out about a bank beyond memory by reading back a different number.
        const uint32_t mask = std::bit_ceil(bank_count_) - 1;
        // With 4 MB there are 64 banks and the mask is 63, so bank 64 reads back as 0.
        regs_[BANK] = static_cast<uint16_t>(value & 0x3FFF & mask);
        window_bank_ = regs_[BANK];
        break;
    }
    case VIRT_WIDTH:
        regs_[VIRT_WIDTH] = value & ~7u;
        break;
    case X_OFFSET:
    case Y_OFFSET:
        regs_[index] = value;
        break;
    default:
        return; // read-only or absent
    }
    fix_up();
    mirror_onto_card();
}

void DispiRegisters::fix_up() {
    const uint32_t vram = card_.vram_size();
    // A resolution that cannot fit in memory is cut to the lines that do.
    const uint32_t visible_line = std::max<uint32_t>(1, bytes_for_width(regs_[XRES]));
    // With 4 MB, 2560 pixels at 32 bits take 10240 bytes a line, so 1600 lines are cut to 409.
    regs_[YRES] = static_cast<uint16_t>(
        std::max<uint32_t>(1, std::min<uint32_t>(regs_[YRES], vram / visible_line)));
    if (regs_[VIRT_WIDTH] < regs_[XRES]) {
        regs_[VIRT_WIDTH] = regs_[XRES];
    }
    line_bytes_ = std::max<uint32_t>(1, bytes_for_width(regs_[VIRT_WIDTH]));
    // A virtual width too large for the picture's height is given up altogether, not trimmed.
    if (uint64_t{line_bytes_} * regs_[YRES] > vram) {
        regs_[VIRT_WIDTH] = regs_[XRES];
        line_bytes_ = visible_line;
    }
    // A display start that would show memory past the end falls back to the top, then the left.
    const uint64_t picture = uint64_t{regs_[YRES]} * line_bytes_;
    auto start = [&] {
        return uint64_t{regs_[Y_OFFSET]} * line_bytes_ + bytes_for_width(regs_[X_OFFSET]);
    };
    if (start() + picture > vram) {
        regs_[Y_OFFSET] = 0;
    }
    // `start` reads the registers afresh, so this check already sees the zeroed Y offset.
    if (start() + picture > vram) {
        regs_[X_OFFSET] = 0;
    }
}

void DispiRegisters::enable(uint16_t value) {
    const bool was_enabled = enabled();
    // Only the step from off to on sets a mode and clears memory. Writing ENABLE again while on
    // keeps mode, offsets and picture, but moves the window back to bank 0.
    const bool enabling = (value & ENABLED) != 0 && !was_enabled;
    regs_[ENABLE] = value;
    if (enabling) {
        // Zero is below any XRES, so `fix_up` widens it to the visible width; this has to precede
        // that call.
        regs_[VIRT_WIDTH] = 0;
        regs_[X_OFFSET] = 0;
        regs_[Y_OFFSET] = 0;
        fix_up();
        mode_ = {0, regs_[XRES], regs_[YRES], regs_[BPP]};
        card_.set_mode(&mode_, (value & LINEAR) != 0, false);
        if ((value & NO_CLEAR) == 0) {
            const uint64_t bytes = uint64_t{regs_[YRES]} * line_bytes_;
            std::memset(card_.vram(), 0, std::min<uint64_t>(bytes, card_.vram_size()));
        }
    } else {
        // `regs_[BANK]` is left alone, so the register can read back a bank other than the one the
        // window shows.
        window_bank_ = 0;
        if (was_enabled && (value & ENABLED) == 0) {
            card_.set_mode(nullptr, false, false);
        }
    }
    card_.dac_width_bits = (value & DAC_8BIT) != 0 ? 8 : 6;
    mirror_onto_card();
}

void DispiRegisters::mirror_onto_card() {
    if (!enabled()) {
        return;
    }
    mode_.width = regs_[XRES];
    mode_.height = regs_[YRES];
    mode_.bits_per_pixel = regs_[BPP];
    card_.scan_line_bytes = line_bytes_;
    card_.display_start_x = regs_[X_OFFSET];
    card_.display_start_y = regs_[Y_OFFSET];
    const uint32_t granularity_kb = std::max<uint16_t>(1, card_.profile().window_granularity_kb);
    // Converts 64 KB banks to the card's window units: bank 3 at 4 KB granularity is position 48.
    card_.window_position = static_cast<uint16_t>(window_bank_ * 64 / granularity_kb);
}
