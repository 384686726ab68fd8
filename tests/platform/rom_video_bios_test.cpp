// Both packaged ROMs, run on the emulated PC and asked what the show asks.
#include <gtest/gtest.h>

#include <vector>

#include "rom_bios_fixture.h"

namespace {
constexpr uint16_t VBE_OK = 0x004F;
constexpr uint32_t VRAM_BYTES = 4u << 20;

// What the two ROMs answer differently. A test reads these through GetParam, so one body serves
// both; values written out in a test must hold for either ROM.
struct Rom {
    const char* name;
    uint16_t vbe_version;
    const char* oem_prefix;
    uint16_t unknown_mode_status; // 4F01h for a number the ROM does not know
    uint8_t banks_140h;
    // VBE counts the pages beyond the first: 4 MB holds 16 whole pictures of 256000 bytes, which
    // gives the 15 of one ROM. The other reports 64.
    uint8_t image_pages_140h;
    uint32_t window_function_140h;
    uint16_t bank_status_with_lfb;    // 4F05h after the mode was set with bit 14
    uint16_t dac_format_status_32bpp; // 4F08h BL=0 BH=8 in mode 140h
};

// GoogleTest finds this overload by the argument's type and prints the name for a parameter, not
// the bytes of the struct.
void PrintTo(const Rom& c, std::ostream* out) {
    *out << c.name;
}

const Rom ROMS[] = {
    {"vgabios", 0x0200, "Bochs VBE", 0x0100, 4, 64, 0xC00086B4, VBE_OK, VBE_OK},
    {"seabios", 0x0300, "SeaBIOS VBE", 0x014F, 1, 15, 0xC0005560, 0x0305, 0x034F},
};

class RomVideoBiosTest : public ::testing::TestWithParam<Rom> {
  protected:
    // A skip in SetUp keeps the test body from running, so no body meets a PC without its machine.
    void SetUp() override {
        std::string why;
        if (!pc.start(GetParam().name, why)) {
            GTEST_SKIP() << why;
        }
    }

    // The show's search: every number from 100h to 200h, the first exact match wins.
    uint16_t find_mode(int x, int y, int bpp) {
        for (uint16_t mode = 0x100; mode <= 0x200; ++mode) {
            // Cleared before each call, so that a call that leaves the block alone cannot match on
            // the previous mode's fields.
            std::memset(pc.block(), 0, 256);
            if (pc.call(0x4F01, 0, mode).ax() == VBE_OK && field<uint16_t>(pc.block(), 0x12) == x &&
                field<uint16_t>(pc.block(), 0x14) == y && pc.block()[0x19] == bpp) {
                return mode;
            }
        }
        // Zero lies outside the searched range, so it can only mean that nothing matched.
        return 0;
    }

    RomBiosMachine pc;
};

TEST_P(RomVideoBiosTest, PostHooksInterrupt10hAndLeavesTextMode3) {
    const uint8_t* memory = pc.machine->conventional();
    // A vector is four bytes, the offset word before the segment word: the segment of 10h is at
    // 42h.
    EXPECT_EQ(field<uint16_t>(memory, 0x10 * 4 + 2), RomVideoBios::ROM_SEGMENT);
    // 449h is where the BIOS data area keeps the current video mode.
    EXPECT_EQ(memory[0x449], 0x03);
    EXPECT_EQ(pc.machine->card().graphics_mode(), nullptr);
}

TEST_P(RomVideoBiosTest, ControllerInformationDescribesTheCardInTheCallersBlock) {
    // The fill makes a field that the ROM leaves unwritten show up as AAh. The VBE2 signature asks
    // for the 2.0 form of the answer, which takes 512 bytes.
    std::memset(pc.block(), 0xAA, 512);
    std::memcpy(pc.block(), "VBE2", 4);
    ASSERT_EQ(pc.call(0x4F00).ax(), VBE_OK);
    const uint8_t* info = pc.block();
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(info), 4), "VESA");
    EXPECT_EQ(field<uint16_t>(info, 4), GetParam().vbe_version);
    EXPECT_EQ(field<uint16_t>(info, 18), VRAM_BYTES / 65536); // TotalMemory in 64 KB units
    const std::string oem(reinterpret_cast<const char*>(pc.real_mode(field<uint32_t>(info, 6))));
    EXPECT_EQ(oem.rfind(GetParam().oem_prefix, 0), 0u) << oem;
    EXPECT_EQ(field<uint32_t>(info, 6) >> 16, RomVideoBios::ROM_SEGMENT);

    // The mode list is inside the caller's block, ends with FFFFh and holds the show's mode.
    const uint32_t list = field<uint32_t>(info, 14);
    ASSERT_EQ(list >> 16, RomBiosMachine::BLOCK_SEGMENT);
    const uint16_t offset = list & 0xFFFF;
    // The fixed fields end at 22h; a list starting earlier would overlap them.
    ASSERT_GE(offset, 0x22);
    std::vector<uint16_t> modes;
    for (uint16_t at = offset; at + 2 <= 512; at += 2) {
        const uint16_t mode = field<uint16_t>(info, at);
        if (mode == 0xFFFF) {
            break;
        }
        modes.push_back(mode);
    }
    // Proves that the loop stopped at FFFFh. Without an end mark it runs to the block's end, where
    // this sum is at least 512: from offset 22h it takes 239 modes, and 34 + 478 + 2 is 514.
    ASSERT_LT(offset + 2 * modes.size() + 2, 512u);
    EXPECT_NE(std::find(modes.begin(), modes.end(), 0x140), modes.end());
}

TEST_P(RomVideoBiosTest, ModeInformationOf140h) {
    std::memset(pc.block(), 0, 256);
    ASSERT_EQ(pc.call(0x4F01, 0, 0x140).ax(), VBE_OK);
    const uint8_t* b = pc.block();
    struct Field {
        const char* name;
        size_t offset;
        size_t size;
        uint32_t value;
    };
    const Field fields[] = {
        {"ModeAttributes", 0x00, 2, 0x00BB},
        {"WinAAttributes", 0x02, 1, 0x07},
        {"WinBAttributes", 0x03, 1, 0x00},
        {"WinGranularity", 0x04, 2, 64},
        {"WinSize", 0x06, 2, 64},
        {"WinASegment", 0x08, 2, 0xA000},
        {"WinBSegment", 0x0A, 2, 0x0000},
        {"WinFuncPtr", 0x0C, 4, GetParam().window_function_140h},
        {"BytesPerScanLine", 0x10, 2, 1280},
        {"XResolution", 0x12, 2, 320},
        {"YResolution", 0x14, 2, 200},
        {"XCharSize", 0x16, 1, 8},
        {"YCharSize", 0x17, 1, 16},
        {"NumberOfPlanes", 0x18, 1, 1},
        {"BitsPerPixel", 0x19, 1, 32},
        {"NumberOfBanks", 0x1A, 1, GetParam().banks_140h},
        {"MemoryModel", 0x1B, 1, 6},
        {"NumberOfImagePages", 0x1D, 1, GetParam().image_pages_140h},
        {"RedMaskSize", 0x1F, 1, 8},
        {"RedFieldPosition", 0x20, 1, 16},
        {"GreenMaskSize", 0x21, 1, 8},
        {"GreenFieldPosition", 0x22, 1, 8},
        {"BlueMaskSize", 0x23, 1, 8},
        {"BlueFieldPosition", 0x24, 1, 0},
        {"RsvdMaskSize", 0x25, 1, 8},
        {"RsvdFieldPosition", 0x26, 1, 24},
        {"DirectColorModeInfo", 0x27, 1, 2},
        {"PhysBasePtr", 0x28, 4, 0xE0000000},
        {"LinBytesPerScanLine", 0x32, 2, 1280},
    };
    for (const Field& f : fields) {
        // Zeroed first because f.size may be 1 or 2: the copy fills only the low bytes of a
        // little-endian host's word, and the rest must be 0 for the comparison.
        uint32_t value = 0;
        std::memcpy(&value, b + f.offset, f.size);
        EXPECT_EQ(value, f.value) << f.name;
    }
}

TEST_P(RomVideoBiosTest, ModeSearchMatchesResolutionAndDepth) {
    EXPECT_EQ(find_mode(320, 200, 32), 0x140);
    EXPECT_EQ(find_mode(320, 200, 24), 0x10F);
    EXPECT_EQ(find_mode(320, 200, 8), 0x146);
    // 1FFh stands for a number without a mode; the ROMs refuse it with different statuses.
    EXPECT_EQ(pc.call(0x4F01, 0, 0x1FF).ax(), GetParam().unknown_mode_status);
}

TEST_P(RomVideoBiosTest, BankSwitchPlacesTheWindowAtMultiplesOf64K) {
    ASSERT_EQ(pc.call(0x4F02, 0x0140).ax(), VBE_OK);
    // 63 is the last 64 KB bank of 4 MB. Going back to 0 after 3 shows that the window also moves
    // down.
    for (const uint16_t bank : {1, 3, 0, 63}) {
        // BH 0 sets the window's position from DX, BH 1 reads it back into DX.
        ASSERT_EQ(pc.call(0x4F05, 0x0000, 0, bank).ax(), VBE_OK) << bank;
        EXPECT_EQ(pc.call(0x4F05, 0x0100).dx(), bank);
        // The show writes through the window at A0000h.
        uint8_t* window = pc.machine->linear_view(0xA0000 + 0x1234, 4);
        // The bank number is part of the marker, so a write that landed in another bank cannot
        // pass. For bank 3 it must appear at 196608 + 4660 = 201268 in display memory.
        const uint32_t marker = 0xC0DE0000u | bank;
        std::memcpy(window, &marker, 4);
        EXPECT_EQ(field<uint32_t>(pc.machine->card().vram(), bank * 65536u + 0x1234), marker);
    }
    EXPECT_EQ(pc.call(0x4F05, 0x0000, 0, 64).ax(), 0x014F); // past the 4 MB
}

TEST_P(RomVideoBiosTest, BankSwitchAfterALinearModeSet) {
    // Bit 14 of BX asks for the linear frame buffer: 4140h is mode 140h with that bit.
    ASSERT_EQ(pc.call(0x4F02, 0x4140).ax(), VBE_OK);
    EXPECT_EQ(pc.call(0x4F05, 0x0000, 0, 1).ax(), GetParam().bank_status_with_lfb);
    // The linear frame buffer is the same memory.
    const uint32_t marker = 0x00ABCDEF;
    // Byte 70000 lies beyond the first 64 KB, so the linear view must reach past what one bank
    // covers.
    std::memcpy(pc.machine->physical_view(0xE0000000 + 70000, 4), &marker, 4);
    EXPECT_EQ(field<uint32_t>(pc.machine->card().vram(), 70000), marker);
}

TEST_P(RomVideoBiosTest, LogicalScanLineReadBack) {
    ASSERT_EQ(pc.call(0x4F02, 0x4140).ax(), VBE_OK);
    // BL 0 sets the line length from CX in pixels. BL 1 then reports it as bytes in BX, pixels in
    // CX and the number of lines that fit in DX: 320 * 4 = 1280 bytes, and 4194304 / 1280 gives
    // 3276 whole lines.
    ASSERT_EQ(pc.call(0x4F06, 0x0000, 320).ax(), VBE_OK);
    const CpuRegisters r = pc.call(0x4F06, 0x0001);
    EXPECT_EQ(r.ax(), VBE_OK);
    EXPECT_EQ(r.bx(), 1280);
    EXPECT_EQ(r.cx(), 320);
    EXPECT_EQ(r.dx(), VRAM_BYTES / 1280);
    EXPECT_EQ(pc.machine->card().scan_line_bytes, 1280u);
}

TEST_P(RomVideoBiosTest, DacBlockRoundTrip) {
    std::vector<uint8_t> colours(256 * 3);
    for (size_t i = 0; i < colours.size(); ++i) {
        // The mask keeps each value within the DAC's 6 bits, so the bytes come back unchanged.
        // Neighbours differ, which exposes a shifted or swapped component: entry 1 is 24, 31, 38.
        colours[i] = static_cast<uint8_t>((i * 7 + 3) & 0x3F);
    }
    std::memcpy(pc.block(), colours.data(), colours.size());
    // BX is the first entry, CX the count and DX the table's offset in the caller block. The read
    // below goes to 400h, past the 768 bytes written from, so the source cannot pass for the
    // result.
    pc.call(0x1012, 0, 256, 0);
    EXPECT_TRUE(std::equal(colours.begin(), colours.end(), pc.machine->card().dac.begin()));
    std::memset(pc.block(0x400), 0, colours.size());
    pc.call(0x1017, 0, 256, 0x400);
    EXPECT_EQ(std::vector<uint8_t>(pc.block(0x400), pc.block(0x400) + colours.size()), colours);
}

TEST_P(RomVideoBiosTest, DacFormatIn32BitMode) {
    ASSERT_EQ(pc.call(0x4F02, 0x4140).ax(), VBE_OK);
    const CpuRegisters set = pc.call(0x4F08, 0x0800);
    EXPECT_EQ(set.ax(), GetParam().dac_format_status_32bpp);
    // A ROM that refuses the call has set no width to read back.
    if (set.ax() == VBE_OK) {
        EXPECT_EQ(set.bh(), 8);
        EXPECT_EQ(pc.call(0x4F08, 0x0001).bh(), 8);
        EXPECT_EQ(pc.machine->card().dac_width_bits, 8);
    }
}

TEST_P(RomVideoBiosTest, ScanOutFollowsTheModeAndTheWindow) {
    std::vector<uint32_t> picture;
    int width = 0;
    // Each scan-out overwrites the copy, so the checks below see the latest picture.
    pc.machine->card().add_scan_out_sink([&](const ScanOut& s) {
        width = s.width;
        picture.assign(s.pixels, s.pixels + s.width * s.height);
    });
    ASSERT_EQ(pc.call(0x4F02, 0x0140).ax(), VBE_OK);
    ASSERT_EQ(pc.call(0x4F05, 0x0000, 0, 3).ax(), VBE_OK);
    // Pixel (0, 199) is byte 199 * 1280 = 254720, in bank 3 at 254720 - 196608.
    const uint32_t colour = 0x00123456;
    std::memcpy(pc.machine->linear_view(0xA0000 + 254720 - 196608, 4), &colour, 4);
    // Retraces are numbered from 0, so the count of those begun is the number of the next one.
    // Advancing the card to its start produces the picture.
    pc.machine->card().advance_to(retrace_start(pc.machine->card().retraces_begun()));
    // Must stop the test on failure: the index 199 * 320 below needs a full picture.
    ASSERT_EQ(width, 320);
    EXPECT_EQ(picture[199 * 320], colour);
    EXPECT_EQ(picture[0], 0u); // the mode set cleared display memory
}

TEST_P(RomVideoBiosTest, TextModeLeavesTheGraphicsMode) {
    ASSERT_EQ(pc.call(0x4F02, 0x4140).ax(), VBE_OK);
    ASSERT_NE(pc.machine->card().graphics_mode(), nullptr);
    const int64_t before = pc.machine->card().scan_outs();
    pc.call(0x0003);
    EXPECT_EQ(pc.machine->card().graphics_mode(), nullptr);
    EXPECT_EQ(pc.machine->card().scan_outs(), before + 1); // the last picture, once more
    EXPECT_EQ(pc.machine->conventional()[0x449], 0x03);
    EXPECT_EQ(pc.call(0x4F03).bx(), 0x0003);
}

// A scan-out that fails during a call (a picture that cannot be written) stops the ROM: the
// failure, of any type, reaches the caller once the emulator has returned, and the ROM still
// answers the next call.
TEST_P(RomVideoBiosTest, AFailingScanOutStopsTheCallAndReachesTheCaller) {
    // Not derived from std::exception, so a handler for standard exceptions alone would not carry
    // it through.
    struct SinkFailure {
        int code;
    };
    bool failing = true;
    pc.machine->card().add_scan_out_sink([&](const ScanOut&) {
        if (failing) {
            throw SinkFailure{74};
        }
    });
    // The sink already throws here, so this also requires that a mode set from text mode makes no
    // scan-out. Leaving the graphics mode below does make one.
    ASSERT_EQ(pc.call(0x4F02, 0x4140).ax(), VBE_OK);
    try {
        pc.call(0x0003);
        ADD_FAILURE() << "the failing scan-out was lost";
    } catch (const SinkFailure& failure) {
        EXPECT_EQ(failure.code, 74);
    }
    // The instruction count must be kept even when the call ends in an exception.
    EXPECT_GT(pc.bios->last_call_instructions(), 0u);
    // From here the sink lets pictures through, so the same two mode changes must now succeed.
    failing = false;
    EXPECT_EQ(pc.call(0x4F03).ax(), VBE_OK);
    EXPECT_EQ(pc.call(0x4F02, 0x4140).ax(), VBE_OK);
    pc.call(0x0003);
    EXPECT_EQ(pc.machine->card().graphics_mode(), nullptr);
}

// The ROM's name becomes part of the test's name, where GoogleTest accepts only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Roms, RomVideoBiosTest, ::testing::ValuesIn(ROMS),
                         [](const auto& info) { return std::string(info.param.name); });
} // namespace
