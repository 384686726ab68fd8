#pragma once
#include <array>
#include <cstdint>

#include "platform/card_profile.h"

class VideoCard;

// The Bochs-style "dispi" VBE interface: an index register on port 1CEh and a 16-bit data
// register on 1CFh through which a video BIOS sets resolution, depth, bank, virtual width and
// display offset. Every change is mirrored onto the VideoCard, so the window, the linear frame
// buffer and the scan-out follow the registers.
class DispiRegisters {
  public:
    static constexpr uint16_t INDEX_PORT = 0x1CE;
    static constexpr uint16_t DATA_PORT = 0x1CF;

    enum Index : uint16_t {
        ID = 0,
        XRES = 1,
        YRES = 2,
        BPP = 3,
        ENABLE = 4,
        BANK = 5,
        VIRT_WIDTH = 6,
        VIRT_HEIGHT = 7,
        X_OFFSET = 8,
        Y_OFFSET = 9,
        VIDEO_MEMORY_64K = 10,
        COUNT = 11,
    };

    // ENABLE bits.
    static constexpr uint16_t ENABLED = 0x01;
    static constexpr uint16_t GETCAPS = 0x02;
    static constexpr uint16_t DAC_8BIT = 0x20;
    static constexpr uint16_t LINEAR = 0x40;
    static constexpr uint16_t NO_CLEAR = 0x80;

    static constexpr uint16_t MAX_XRES = 2560;
    static constexpr uint16_t MAX_YRES = 1600;
    static constexpr uint16_t MAX_BPP = 32;

    explicit DispiRegisters(VideoCard& card);

    void select(uint16_t index) { index_ = index; }
    uint16_t selected() const { return index_; }
    uint16_t read_data() const { return read(index_); }
    void write_data(uint16_t value) { write(index_, value); }

    uint16_t read(uint16_t index) const;
    void write(uint16_t index, uint16_t value);

    bool enabled() const { return (regs_[ENABLE] & ENABLED) != 0; }

  private:
    uint32_t bytes_for_width(uint32_t pixels) const;
    void fix_up();
    void enable(uint16_t value);
    void mirror_onto_card();

    VideoCard& card_;
    uint16_t index_ = 0;
    std::array<uint16_t, COUNT> regs_{};
    uint32_t line_bytes_ = 0;
    uint32_t bank_count_ = 1;
    uint16_t window_bank_ = 0; // where window A shows memory; ENABLE rewrites move it to 0
    ModeDescription mode_{};
};
