#include "platform/video_card.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "platform/clock.h"

namespace {
constexpr uint8_t STATUS_VERTICAL_RETRACE = 0x08;
constexpr uint8_t STATUS_DISPLAY_DISABLED = 0x01;

uint32_t expand_dac(uint8_t value, int width_bits) {
    return width_bits >= 8 ? value : (uint32_t{value} & 0x3F) * 255 / 63;
}
uint32_t expand_field(uint32_t value, int bits) {
    return value * 255 / ((1u << bits) - 1);
}

// A pixel of two to four bytes is a value in display memory's order, the host's, as the
// program wrote it.
uint32_t pixel_value(const uint8_t* p, uint32_t bytes) {
    uint32_t word = 0;
    for (uint32_t i = 0; i < bytes; ++i) {
        const uint32_t place = std::endian::native == std::endian::little ? i : bytes - 1 - i;
        word |= uint32_t{p[i]} << (8 * place);
    }
    return word;
}
} // namespace

int64_t next_retrace_change(int64_t dots) {
    const int64_t frame_start = dots - dots % DOTS_PER_FRAME;
    const int64_t phase = dots - frame_start;
    if (phase < RETRACE_START_DOT) {
        return frame_start + RETRACE_START_DOT;
    }
    if (phase < RETRACE_END_DOT) {
        return frame_start + RETRACE_END_DOT;
    }
    return frame_start + DOTS_PER_FRAME + RETRACE_START_DOT;
}

// Display memory is followed by a window's worth of slack, so a window placed on the last bank
// never reaches past the allocation; a window placed wholly beyond memory reads open bus.
VideoCard::VideoCard(CardProfile profile)
    : profile_(std::move(profile)), vram_(zeroed_array<uint32_t>(allocated_bytes() / 4)),
      open_bus_(WINDOW_SIZE) {}

uint8_t* VideoCard::window_view(uint32_t offset, uint32_t length) {
    const uint32_t granularity = uint32_t{profile_.window_granularity_kb} * 1024;
    const uint64_t base = uint64_t{window_position} * granularity;
    if (offset + uint64_t{length} > WINDOW_SIZE) {
        return nullptr;
    }
    if (base >= vram_size()) {
        std::fill(open_bus_.begin(), open_bus_.end(), 0xFF);
        return open_bus_.data() + offset;
    }
    return vram_view(static_cast<uint32_t>(base + offset), length);
}

int VideoCard::bytes_per_pixel() const {
    if (mode_ == nullptr) {
        return 0;
    }
    return (mode_->bits_per_pixel + 7) / 8;
}

void VideoCard::set_mode(const ModeDescription* mode, bool linear, bool clear_memory) {
    if (clock_ != nullptr) {
        advance_to(clock_->now());
    }
    if (mode_ != nullptr) {
        // The monitor shows the last picture of a graphics mode once more as it leaves it.
        scan_out();
    }
    mode_ = mode;
    linear_ = mode != nullptr && linear;
    window_position = 0;
    display_start_x = 0;
    display_start_y = 0;
    scan_line_bytes = mode ? static_cast<uint32_t>(mode->width * bytes_per_pixel() +
                                                   profile_.scan_line_padding_bytes)
                           : 160;
    if (clear_memory) {
        std::memset(vram_bytes(), 0, written_bytes_);
        written_bytes_ = 0;
    }
    if (on_mode_set) {
        on_mode_set(mode_);
    }
}

uint8_t VideoCard::read_input_status(Clock& clock) {
    int64_t now = clock.now();
    advance_to(now);
    bool retrace = in_vertical_retrace(now);
    if (static_cast<int>(retrace) == last_status_) {
        // The caller is polling for a change: let time run up to it. The state is the one that
        // begins there, even if the host woke up late, so no retrace is lost to a slow wake-up.
        now = next_retrace_change(now);
        clock.wait_until(now);
        advance_to(std::max(now, clock.now()));
        retrace = in_vertical_retrace(now);
    }
    last_status_ = retrace;
    return retrace ? (STATUS_VERTICAL_RETRACE | STATUS_DISPLAY_DISABLED) : 0;
}

uint8_t VideoCard::peek_input_status(Clock& clock) {
    const int64_t now = clock.now();
    advance_to(now);
    return in_vertical_retrace(now) ? (STATUS_VERTICAL_RETRACE | STATUS_DISPLAY_DISABLED) : 0;
}

void VideoCard::advance_to(int64_t dots) {
    while (retrace_start(retraces_begun_) <= dots) {
        const int64_t retrace = retraces_begun_++;
        if (on_retrace) {
            on_retrace(retrace);
        }
        if (mode_ != nullptr) {
            scan_out();
        }
    }
}

void VideoCard::scan_out() {
    const int64_t index = scan_out_count_++;
    if (sinks_.empty() || mode_ == nullptr) {
        return;
    }
    const int width = mode_->width;
    const int height = mode_->height;
    const int depth = mode_->bits_per_pixel;
    const uint32_t pixel_bytes = static_cast<uint32_t>(bytes_per_pixel());
    const uint64_t start =
        uint64_t{display_start_y} * scan_line_bytes + display_start_x * pixel_bytes;
    // The usual picture is one run of 0x00RRGGBB words in display memory: handed out as it lies.
    if (depth == 32 && scan_line_bytes == uint32_t(width) * 4 && start % 4 == 0 &&
        start + uint64_t(scan_line_bytes) * height <= vram_size()) {
        const ScanOut picture{index, width, height, vram_.get() + start / 4};
        for (const ScanOutSink& sink : sinks_) {
            sink(picture);
        }
        return;
    }
    picture_.resize(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
        const uint64_t row = start + uint64_t(y) * scan_line_bytes;
        uint32_t* out = picture_.data() + static_cast<size_t>(y) * width;
        if (depth == 32 && row + uint64_t(width) * 4 <= vram_size()) {
            std::memcpy(out, vram_bytes() + row, static_cast<size_t>(width) * 4);
            continue;
        }
        std::fill(out, out + width, 0); // what lies beyond display memory shows black
        for (int x = 0; x < width; ++x) {
            const uint64_t at = row + uint64_t(x) * pixel_bytes;
            if (at + pixel_bytes > vram_size()) {
                break;
            }
            const uint8_t* p = vram_bytes() + at;
            const uint32_t word = pixel_value(p, pixel_bytes);
            switch (depth) {
            case 8:
                out[x] = expand_dac(dac[p[0] * 3], dac_width_bits) << 16 |
                         expand_dac(dac[p[0] * 3 + 1], dac_width_bits) << 8 |
                         expand_dac(dac[p[0] * 3 + 2], dac_width_bits);
                break;
            case 15:
                out[x] = expand_field((word >> 10) & 31, 5) << 16 |
                         expand_field((word >> 5) & 31, 5) << 8 | expand_field(word & 31, 5);
                break;
            case 16:
                out[x] = expand_field((word >> 11) & 31, 5) << 16 |
                         expand_field((word >> 5) & 63, 6) << 8 | expand_field(word & 31, 5);
                break;
            case 32:
                out[x] = word;
                break;
            default:
                out[x] = word & 0xFFFFFF;
                break;
            }
        }
    }
    const ScanOut picture{index, width, height, picture_.data()};
    for (const ScanOutSink& sink : sinks_) {
        sink(picture);
    }
}
