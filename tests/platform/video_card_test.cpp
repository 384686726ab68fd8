#include "platform/video_card.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <vector>

namespace {
struct DepthCase {
    int bits_per_pixel;
    int padding_bytes; // a pitch wider than the picture takes the copy a pixel at a time
    std::vector<uint32_t> stored;
    std::vector<uint32_t> shown;
};

// As the program stores a pixel: a value of the pixel's width, in the memory's (the host's) order.
void store(uint8_t* at, uint32_t value, int bytes) {
    const int skip = std::endian::native == std::endian::little ? 0 : 4 - bytes;
    std::memcpy(at, reinterpret_cast<const uint8_t*>(&value) + skip, static_cast<size_t>(bytes));
}

TEST(VideoCardScanOut, EachDepthsPixelsComeOutAsRedGreenBlueWords) {
    const DepthCase cases[] = {
        {8, 0, {0, 1}, {0x000000, 0xFF0081}},
        {15, 0, {0x7C00, 0x0010}, {0xFF0000, 0x000083}},
        {16, 0, {0xF800, 0x8410}, {0xFF0000, 0x838183}},
        {24, 0, {0x123456, 0xABCDEF}, {0x123456, 0xABCDEF}},
        {32, 4, {0x00123456, 0x00FEDCBA}, {0x00123456, 0x00FEDCBA}},
    };
    for (const DepthCase& c : cases) {
        SCOPED_TRACE(c.bits_per_pixel);
        CardProfile profile = standard_card();
        profile.scan_line_padding_bytes = c.padding_bytes;
        VideoCard card{profile};
        const ModeDescription mode{0x100, 2, 1, c.bits_per_pixel};
        card.set_mode(&mode, true, true);
        card.dac[3] = 63; // entry 1, 6-bit: red full, no green, blue half
        card.dac[5] = 32;
        const int bytes = card.bytes_per_pixel();
        for (size_t i = 0; i < c.stored.size(); ++i) {
            store(card.vram() + i * static_cast<size_t>(bytes), c.stored[i], bytes);
        }
        std::vector<uint32_t> shown;
        card.add_scan_out_sink([&](const ScanOut& picture) {
            shown.assign(picture.pixels, picture.pixels + picture.width * picture.height);
        });
        card.advance_to(retrace_start(0));
        EXPECT_EQ(shown, c.shown);
    }
}
} // namespace
