#pragma once
#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/card_profile.h"
#include "platform/zeroed_memory.h"

class Clock;

// One picture as the card sends it to the monitor: 0x00RRGGBB words, rows top to bottom.
struct ScanOut {
    int64_t index = 0; // counts scan-outs from 0
    int width = 0;
    int height = 0;
    const uint32_t* pixels = nullptr; // valid only during the sink call (may be display memory)
};
using ScanOutSink = std::function<void(const ScanOut&)>;

// VGA timing of the 320 x 200 modes: 449 lines of 800 dots; the vertical retrace is two lines.
constexpr int64_t DOTS_PER_LINE = 800;
constexpr int64_t LINES_PER_FRAME = 449;
constexpr int64_t DOTS_PER_FRAME = DOTS_PER_LINE * LINES_PER_FRAME;
constexpr int64_t RETRACE_START_DOT = 412 * DOTS_PER_LINE;
constexpr int64_t RETRACE_END_DOT = RETRACE_START_DOT + 2 * DOTS_PER_LINE;

constexpr int64_t retrace_start(int64_t retrace) {
    return retrace * DOTS_PER_FRAME + RETRACE_START_DOT;
}
constexpr bool in_vertical_retrace(int64_t dots) {
    const int64_t phase = dots % DOTS_PER_FRAME;
    return phase >= RETRACE_START_DOT && phase < RETRACE_END_DOT;
}
// The first dot after `dots` at which the retrace state changes.
int64_t next_retrace_change(int64_t dots);

// The display adapter: display memory, the current mode, window A, scan line, display start,
// DAC, and the beam's timing. Its BIOS (native or ROM) drives it; the show reaches it through
// the window at A0000h, the linear frame buffer and port 3DAh.
class VideoCard {
  public:
    explicit VideoCard(CardProfile profile);

    const CardProfile& profile() const { return profile_; }

    // All of display memory, for any use; the const form only reads.
    uint8_t* vram() {
        written_bytes_ = allocated_bytes();
        return vram_bytes();
    }
    const uint8_t* vram() const { return reinterpret_cast<const uint8_t*>(vram_.get()); }
    uint32_t vram_size() const { return profile_.video_memory_bytes; }
    // Host view of `length` bytes of display memory from `offset`; they must lie within it or
    // the window's slack after it.
    uint8_t* vram_view(uint32_t offset, uint32_t length) {
        written_bytes_ = std::max(written_bytes_, offset + length);
        return vram_bytes() + offset;
    }
    // Host view of window A at its current position; `offset + length` stays within 64 KB.
    uint8_t* window_view(uint32_t offset, uint32_t length);

    // Graphics mode `mode` (with `linear` set when the LFB is in use), or text mode when null.
    void set_mode(const ModeDescription* mode, bool linear, bool clear_memory);
    const ModeDescription* graphics_mode() const { return mode_; }
    bool linear_enabled() const { return linear_; }
    int bytes_per_pixel() const;

    uint16_t window_position = 0; // in units of the window granularity
    uint32_t scan_line_bytes = 0;
    uint32_t display_start_x = 0;
    uint32_t display_start_y = 0;
    int dac_width_bits = 6;
    std::array<uint8_t, 256 * 3> dac{};

    // Port 3DAh. A read that would return what the previous one did waits for the next change of
    // the retrace state, so polling costs no host time (virtual clock) or no core (real clock).
    uint8_t read_input_status(Clock& clock);
    // Port 3DAh as a BIOS reads it in passing (to reset the attribute flip-flop): the state at
    // this moment, never waiting, and without disturbing the polling above.
    uint8_t peek_input_status(Clock& clock);

    // Everything that happens as the beam passes `dots`: retraces begin, pictures go out.
    void advance_to(int64_t dots);
    int64_t retraces_begun() const { return retraces_begun_; }
    int64_t scan_outs() const { return scan_out_count_; }

    void add_scan_out_sink(ScanOutSink sink) { sinks_.push_back(std::move(sink)); }
    // The clock the beam runs on. With it, a mode set first lets the beam catch up, so that
    // retraces that began in the old mode are not taken for retraces of the new one (on a real
    // clock, time passes while nobody polls the card).
    void set_clock(Clock* clock) { clock_ = clock; }
    // Called with each retrace's number as it begins, before its scan-out.
    std::function<void(int64_t)> on_retrace;
    // Called after every mode set with the new graphics mode, or null for text mode, so that a
    // front end can hand the screen back before the program writes text to it.
    std::function<void(const ModeDescription*)> on_mode_set;

  private:
    void scan_out();
    static constexpr uint32_t WINDOW_SIZE = 64 * 1024;
    uint8_t* vram_bytes() { return reinterpret_cast<uint8_t*>(vram_.get()); }
    uint32_t allocated_bytes() const { return (vram_size() + WINDOW_SIZE + 3) & ~3u; }

    CardProfile profile_;
    // Held as words so a 32-bit picture can be handed out in place. The system's zeroed pages
    // are left untouched until the program writes them; a clear covers what was handed out.
    ZeroedArray<uint32_t> vram_;
    uint32_t written_bytes_ = 0; // from 0: what views have covered since the last clear
    std::vector<uint8_t> open_bus_;
    const ModeDescription* mode_ = nullptr;
    bool linear_ = false;
    int last_status_ = -1;
    int64_t retraces_begun_ = 0;
    int64_t scan_out_count_ = 0;
    std::vector<ScanOutSink> sinks_;
    std::vector<uint32_t> picture_;
    Clock* clock_ = nullptr;
};
