#include "platform/video_card.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <utility>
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
// Display memory is cleared only as far as it was handed out: every way of writing it must count.
TEST(VideoCardMemory, AClearingModeSetZeroesWhatEachViewWrote) {
    struct Case {
        const char* view;
        uint32_t offset; // from display memory's start
    };
    const ModeDescription mode{0x10F, 320, 200, 32};
    for (const Case c : {Case{"window, last bank", 0x3FFFFF}, Case{"window, first bank", 0x10},
                         Case{"view, top", 0x3FFFFC}, Case{"all of memory", 0x200000}}) {
        SCOPED_TRACE(c.view);
        VideoCard card{standard_card()};
        card.set_mode(&mode, false, true);
        uint8_t* at = nullptr;
        if (c.view[0] == 'w') {
            card.window_position = static_cast<uint16_t>(c.offset / 0x10000);
            at = card.window_view(c.offset % 0x10000, 1);
        } else if (c.view[0] == 'v') {
            at = card.vram_view(c.offset, 4);
        } else {
            at = card.vram() + c.offset;
        }
        *at = 0x5A;
        card.set_mode(&mode, false, false);
        EXPECT_EQ(std::as_const(card).vram()[c.offset], 0x5A);
        card.set_mode(&mode, false, true);
        EXPECT_EQ(std::as_const(card).vram()[c.offset], 0);
    }
}
} // namespace
