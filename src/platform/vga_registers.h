#pragma once
#include <array>
#include <cstdint>

class VideoCard;

class Clock;

// The VGA's ports, the one device behind them whoever reads them (the program or a ROM BIOS):
// the indexed register files (sequencer, graphics controller, CRTC, attribute controller), the
// miscellaneous output register, the DAC's port interface and input status 1. The registers
// only keep what is written, because a BIOS reads them back and modifies them; the picture of a
// dispi mode does not depend on them. The DAC's colours live in the VideoCard.
class VgaRegisters {
  public:
    static constexpr uint16_t INPUT_STATUS_1 = 0x3DA;
    static constexpr uint16_t INPUT_STATUS_1_MONO = 0x3BA;

    explicit VgaRegisters(VideoCard& card) : card_(card) {}

    // Whether `port` is one of the indexed or DAC ports served by in() and out().
    static bool serves(uint16_t port);
    uint8_t in(uint16_t port);
    void out(uint16_t port, uint8_t value);

    // Input status 1, whose read also puts the attribute controller back to expecting an index.
    // The program polls it for a change, so its read lets the clock run up to the next one; a
    // ROM's read only looks.
    uint8_t read_input_status(Clock& clock);
    uint8_t peek_input_status(Clock& clock);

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
