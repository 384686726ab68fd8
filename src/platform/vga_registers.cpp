/*
 * Keeps the VGA's registers as stored bytes: an index port picks a slot, and its data port reads
 * or writes that slot. Order matters in two places. Port 3C0h takes index and data in turn, and
 * either status read puts it back to index; the DAC port steps through red, green and blue by a
 * component counter. Colours go straight into the card's `dac` array, which scan-out reads.
 */
#include "platform/vga_registers.h"

#include "platform/video_card.h"

namespace {
constexpr uint8_t DAC_READING = 3;
constexpr uint8_t DAC_WRITING = 0;
} // namespace

uint8_t VgaRegisters::read_input_status(Clock& clock) {
    attribute_expects_data_ = false;
    return card_.read_input_status(clock);
}

uint8_t VgaRegisters::peek_input_status(Clock& clock) {
    attribute_expects_data_ = false;
    return card_.peek_input_status(clock);
}

bool VgaRegisters::serves(uint16_t port) {
    return (port >= 0x3C0 && port <= 0x3CF) || port == 0x3D4 || port == 0x3D5 || port == 0x3B4 ||
           port == 0x3B5;
}

uint8_t VgaRegisters::in(uint16_t port) {
    switch (port) {
    case 0x3C0:
        return attribute_index_;
    case 0x3C1:
        return attribute_[attribute_index_ & 31];
    case 0x3C4:
        return sequencer_index_;
    case 0x3C5:
        return sequencer_[sequencer_index_ & 7];
    case 0x3C6:
        return pel_mask_;
    case 0x3C7:
        return dac_state_;
    case 0x3C8:
        return dac_write_index_;
    case 0x3C9: {
        // Three reads return one colour before the index moves on: index 5 gives entries 15, 16
        // and 17, then 18 follows. The index is eight bits wide, so it wraps from 255 to 0.
        const uint8_t v = card_.dac[dac_read_index_ * 3 + dac_read_component_];
        if (++dac_read_component_ == 3) {
            dac_read_component_ = 0;
            ++dac_read_index_;
        }
        return v;
    }
    case 0x3CC:
        return misc_output_;
    case 0x3CE:
        return graphics_index_;
    case 0x3CF:
        return graphics_[graphics_index_ & 15];
    case 0x3B4:
    case 0x3D4:
        return crtc_index_;
    case 0x3B5:
    case 0x3D5:
        return crtc_[crtc_index_ & 63];
    default:
        return 0xFF;
    }
}

void VgaRegisters::out(uint16_t port, uint8_t value) {
    switch (port) {
    case 0x3C0:
        if (attribute_expects_data_) {
            attribute_[attribute_index_ & 31] = value;
        } else {
            // Six bits are kept so that bit 5 reads back, while data accesses mask with 31:
            // writing 25h selects slot 5.
            attribute_index_ = value & 0x3F;
        }
        attribute_expects_data_ = !attribute_expects_data_;
        break;
    case 0x3C2:
        misc_output_ = value;
        break;
    case 0x3C4:
        sequencer_index_ = value;
        break;
    case 0x3C5:
        sequencer_[sequencer_index_ & 7] = value;
        break;
    case 0x3C6:
        pel_mask_ = value;
        break;
    case 0x3C7:
        dac_read_index_ = value;
        // Restarting at red keeps a colour left half read from shifting the next one.
        dac_read_component_ = 0;
        dac_state_ = DAC_READING;
        break;
    case 0x3C8:
        dac_write_index_ = value;
        dac_write_component_ = 0;
        dac_state_ = DAC_WRITING;
        break;
    case 0x3C9: {
        // Below eight bits of width only the low six are stored: FFh becomes 3Fh, which scan-out
        // expands to 255.
        const uint8_t mask = card_.dac_width_bits >= 8 ? 0xFF : 0x3F;
        card_.dac[dac_write_index_ * 3 + dac_write_component_] = value & mask;
        if (++dac_write_component_ == 3) {
            dac_write_component_ = 0;
            ++dac_write_index_;
        }
        break;
    }
    case 0x3CE:
        graphics_index_ = value;
        break;
    case 0x3CF:
        graphics_[graphics_index_ & 15] = value;
        break;
    case 0x3B4:
    case 0x3D4:
        crtc_index_ = value;
        break;
    case 0x3B5:
    case 0x3D5:
        crtc_[crtc_index_ & 63] = value;
        break;
    default:
        break;
    }
}
