#pragma once
#include <array>
#include <cstdint>

class VideoCard;

// The VGA's indexed register files (sequencer, graphics controller, CRTC, attribute
// controller), the miscellaneous output register and the DAC's port interface. The registers
// only keep what is written, because a BIOS reads them back and modifies them; the picture of a
// dispi mode does not depend on them. The DAC's colours live in the VideoCard.
class VgaRegisters {
  public:
    explicit VgaRegisters(VideoCard& card) : card_(card) {}

    // Whether `port` is one of the VGA register ports served here (3DAh is not: its status comes
    // from the card's timing, see reset_attribute_flip_flop).
    static bool serves(uint16_t port);
    uint8_t in(uint16_t port);
    void out(uint16_t port, uint8_t value);

    // A read of input status 1 puts the attribute controller back to expecting an index.
    void reset_attribute_flip_flop() { attribute_expects_data_ = false; }

    uint8_t sequencer(int index) const { return sequencer_[index & 7]; }
    uint8_t graphics(int index) const { return graphics_[index & 15]; }
    uint8_t crtc(int index) const { return crtc_[index & 63]; }
    uint8_t attribute(int index) const { return attribute_[index & 31]; }
    uint8_t misc_output() const { return misc_output_; }

  private:
    VideoCard& card_;
    uint8_t misc_output_ = 0x67;
    uint8_t sequencer_index_ = 0;
    uint8_t graphics_index_ = 0;
    uint8_t crtc_index_ = 0;
    uint8_t attribute_index_ = 0; // bits 0-4 index, bit 5 palette address source
    bool attribute_expects_data_ = false;
    std::array<uint8_t, 8> sequencer_{};
    std::array<uint8_t, 16> graphics_{};
    std::array<uint8_t, 64> crtc_{};
    std::array<uint8_t, 32> attribute_{};
    uint8_t pel_mask_ = 0xFF;
    uint8_t dac_read_index_ = 0;
    uint8_t dac_write_index_ = 0;
    uint8_t dac_read_component_ = 0;
    uint8_t dac_write_component_ = 0;
    uint8_t dac_state_ = 0; // 3 after a read index was set, 0 after a write index
};
