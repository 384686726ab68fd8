/*
 * Answers interrupt 10h for the emulated PC by translating register requests into changes to the
 * video card's state and by filling blocks in the caller's memory. The handler dispatches on AH,
 * and VBE calls (AH=4Fh) dispatch again on AL. It keeps no state of its own: the mode, window
 * position, scan line length, display start and DAC live in the card, so a later call sees what an
 * earlier one set. The card's profile decides which modes exist and which requests are refused.
 * Constructing the handler also writes the strings and the stub that its answers point at.
 */
#include "platform/native_video_bios.h"

#include <algorithm>
#include <cstring>

#include "platform/machine.h"
#include "platform/memory_words.h"

namespace {
// VBE status goes back in AX: AL=4Fh says the function is supported, and AH holds the result, 0
// for success, 1 for failure and 3 for a call that is invalid in the current mode.
constexpr uint16_t VBE_OK = 0x004F;
constexpr uint16_t VBE_FAILED = 0x014F;
constexpr uint16_t VBE_INVALID_IN_MODE = 0x034F;

// Where the BIOS keeps what its answers point at, inside its own ROM area at C000h.
constexpr uint16_t ROM_SEGMENT = 0xC000;
constexpr uint16_t ROM_STRINGS = 0x0100;
// Mode information gives this address as the window function. The single RETF byte there makes a
// far call to it come straight back.
constexpr uint16_t ROM_WINDOW_FUNCTION = 0x0200;
constexpr uint8_t FAR_RETURN = 0xCB;

constexpr const char* OEM_STRING = "trails emulated VBE adapter";
constexpr const char* VENDOR_NAME = "trails";
constexpr const char* PRODUCT_NAME = "emulated SVGA";
constexpr const char* PRODUCT_REVISION = "1.0";

// Packs a real-mode pointer with the segment in the high word, so C000:0100 becomes C0000100h.
// Stored little-endian, the offset comes first, as a far pointer lies in memory.
uint32_t far_pointer(uint16_t segment, uint16_t offset) {
    return uint32_t{segment} << 16 | offset;
}

class NativeVideoBios {
  public:
    // The ROM bytes must be in place before the first VBE call, because the answers carry only
    // pointers to them. C000:0100 is linear address C0100h.
    explicit NativeVideoBios(Machine& machine) : machine_(machine), card_(machine.card()) {
        uint8_t* rom = machine.conventional() + ROM_SEGMENT * 16;
        rom[ROM_WINDOW_FUNCTION] = FAR_RETURN;
        char* strings = reinterpret_cast<char*>(rom + ROM_STRINGS);
        std::strcpy(strings, OEM_STRING);
    }

    void operator()(CpuRegisters& r) {
        switch (r.ah()) {
        case 0x00:
            set_video_mode(r);
            break;
        case 0x0F:
            // AL is the mode, AH the number of text columns and BH the active page. The last two
            // are fixed, whatever the mode.
            r.set_al(current_mode_number());
            r.set_ah(80);
            r.set_bh(0);
            break;
        case 0x10:
            dac_service(r);
            break;
        case 0x4F:
            vbe(r);
            break;
        default:
            break;
        }
    }

  private:
    // Turns segment:offset into a host pointer to the caller's block. The sum is made in 32 bits
    // and does not wrap at 1 MB: FFFF:FFFF gives 10FFEFh. The whole length is requested at once,
    // so callers must pass every byte they will touch.
    uint8_t* real_mode_block(uint16_t segment, uint16_t offset, uint32_t length) {
        const uint32_t address = uint32_t{segment} * 16 + offset;
        uint8_t* view = machine_.physical_view(address, length);
        if (view == nullptr) {
            machine_.fault("video BIOS: block at " + std::to_string(segment) + ":" +
                           std::to_string(offset) + " is outside conventional memory");
        }
        return view;
    }

    // A null graphics mode stands for text, which is reported as mode 3.
    uint8_t current_mode_number() const {
        const ModeDescription* mode = card_.graphics_mode();
        return mode == nullptr ? 0x03 : static_cast<uint8_t>(mode->number);
    }

    void set_video_mode(CpuRegisters& r) {
        // Bit 7 of AL asks for video memory to be kept, and the other seven bits are the mode.
        // AL=93h therefore sets mode 13h without clearing.
        const uint8_t mode = r.al() & 0x7F;
        const bool clear = (r.al() & 0x80) == 0;
        if (mode == 0x13) {
            // Static, so that the pointer handed to the card stays valid after this call returns.
            static const ModeDescription vga_256{0x13, 320, 200, 8};
            card_.set_mode(&vga_256, false, clear);
        } else {
            // Each standard mode other than 13h ends up as text, with no mode description.
            card_.set_mode(nullptr, false, clear);
        }
    }

    void dac_service(CpuRegisters& r) {
        // Components are cut to the DAC's current width as they are written: FFh is stored as 3Fh
        // while the DAC is 6 bits wide. Reads return the stored value as it is.
        const int mask = card_.dac_width_bits >= 8 ? 0xFF : 0x3F;
        auto& dac = card_.dac;
        switch (r.al()) {
        case 0x10: // one register: BX, DH red, CH green, CL blue
            if (r.bx() < 256) {
                dac[r.bx() * 3] = r.dh() & mask;
                dac[r.bx() * 3 + 1] = r.ch() & mask;
                dac[r.bx() * 3 + 2] = r.cl() & mask;
            }
            break;
        case 0x15:
            if (r.bx() < 256) {
                // Red goes back in DH and DL is kept. Green and blue fill CH and CL.
                r.set_dx(static_cast<uint16_t>(dac[r.bx() * 3] << 8 | (r.dx() & 0xFF)));
                r.set_cx(static_cast<uint16_t>(dac[r.bx() * 3 + 1] << 8 | dac[r.bx() * 3 + 2]));
            }
            break;
        case 0x12:
        case 0x17: {
            const uint32_t first = r.bx();
            // Clips the block to the 256 DAC registers: first 250 with a count of 10 leaves 6
            // registers, or 18 table bytes. A first register of 256 or more leaves none, and the
            // caller's memory is then not touched.
            const uint32_t count = std::min<uint32_t>(r.cx(), first < 256 ? 256 - first : 0);
            if (count == 0) {
                break;
            }
            uint8_t* table = real_mode_block(r.es, r.dx(), count * 3);
            for (uint32_t i = 0; i < count * 3; ++i) {
                // 12h loads the DAC from the table and 17h copies the DAC out to it. Clipping and
                // layout are the same for both.
                if (r.al() == 0x12) {
                    dac[first * 3 + i] = table[i] & mask;
                } else {
                    table[i] = dac[first * 3 + i];
                }
            }
            break;
        }
        default:
            break;
        }
    }

    void vbe(CpuRegisters& r) {
        const CardProfile& profile = card_.profile();
        if (!profile.vbe_present) {
            return; // no VBE: the call comes back as it went in
        }
        switch (r.al()) {
        case 0x00:
            controller_information(r);
            break;
        case 0x01:
            mode_information(r);
            break;
        case 0x02:
            set_vbe_mode(r);
            break;
        case 0x03:
            // Bit 14 marks a linear frame buffer, as in the mode set request: mode 101h set with
            // one is reported as 4101h. Without a graphics mode the answer is text mode 3.
            r.set_bx(card_.graphics_mode()
                         ? static_cast<uint16_t>(card_.graphics_mode()->number |
                                                 (card_.linear_enabled() ? 0x4000 : 0))
                         : 0x0003);
            r.set_ax(VBE_OK);
            break;
        case 0x05:
            window_control(r);
            break;
        case 0x06:
            logical_scan_line(r);
            break;
        case 0x07:
            display_start(r);
            break;
        case 0x08:
            dac_format(r);
            break;
        default:
            r.set_ax(VBE_FAILED);
            break;
        }
    }

    // Fills the caller's controller block, which is 256 bytes, or 512 when the caller has written
    // "VBE2" at its start. The signature has to be read before anything is written, and the larger
    // block is mapped only once it has been asked for.
    void controller_information(CpuRegisters& r) {
        const CardProfile& profile = card_.profile();
        uint8_t* block = real_mode_block(r.es, r.di(), 256);
        const bool vbe2 = std::memcmp(block, "VBE2", 4) == 0;
        const uint32_t size = vbe2 ? 512 : 256;
        block = real_mode_block(r.es, r.di(), size);
        // Clearing starts after the signature, so a card whose profile does not write "VESA"
        // leaves the caller's four bytes as they were.
        std::memset(block + 4, 0, size - 4);
        if (profile.writes_signature) {
            std::memcpy(block, "VESA", 4);
        }
        put16(block + 4, profile.vbe_version);
        put32(block + 6, far_pointer(ROM_SEGMENT, ROM_STRINGS));
        put32(block + 10, 0x00000001); // DAC switchable to 8 bits
        // The mode list lives in the block's reserved area, as VBE 2.0 allows.
        constexpr uint16_t MODE_LIST = 34;
        put32(block + 14, far_pointer(r.es, static_cast<uint16_t>(r.di() + MODE_LIST)));
        uint8_t* list = block + MODE_LIST;
        // One word is held back for the FFFFh that ends the list: (256 - 34) / 2 - 1 = 110 modes,
        // whose terminator takes bytes 254 and 255. Further modes in the profile are dropped.
        const size_t room = (256 - MODE_LIST) / 2 - 1;
        const size_t count = std::min(room, profile.modes.size());
        for (size_t i = 0; i < count; ++i) {
            put16(list + i * 2, profile.modes[i].number);
        }
        put16(list + count * 2, 0xFFFF);
        // Memory is counted in 64 KB units, so 1 MB is reported as 16.
        put16(block + 18, static_cast<uint16_t>(profile.video_memory_bytes / 65536));
        if (vbe2) {
            put16(block + 20, 0x0100); // OemSoftwareRev
            uint16_t at = 256;
            // Appends a string to the second half of the block and points the given field at it.
            // Each call moves the write position past the terminating zero. Field 6 is set a
            // second time here, so a VBE 2.0 caller gets the OEM string inside its own block and
            // not in ROM.
            auto add_string = [&](int field, const char* text) {
                const size_t length = std::strlen(text) + 1;
                std::memcpy(block + at, text, length);
                put32(block + field, far_pointer(r.es, static_cast<uint16_t>(r.di() + at)));
                at = static_cast<uint16_t>(at + length);
            };
            add_string(6, OEM_STRING);
            add_string(22, VENDOR_NAME);
            add_string(26, PRODUCT_NAME);
            add_string(30, PRODUCT_REVISION);
        }
        r.set_ax(VBE_OK);
    }

    void mode_information(CpuRegisters& r) {
        const CardProfile& profile = card_.profile();
        // Bits 14 and 15 are request flags, not part of the mode number, so they are dropped
        // before the lookup.
        const ModeDescription* mode = profile.find_mode(r.cx() & 0x3FFF);
        uint8_t* block = real_mode_block(r.es, r.di(), 256);
        if (mode == nullptr) {
            // Reached only when the profile lists no mode 0. Some cards still describe it, as
            // 40x25 text with 4 bits per pixel. After a failure the block keeps its contents.
            if ((r.cx() & 0x3FFF) == 0 && profile.answers_mode_zero) {
                std::memset(block, 0, 256);
                put16(block + 0x00, 0x000F); // supported text mode
                put16(block + 0x12, 40);
                put16(block + 0x14, 25);
                block[0x19] = 4;
                r.set_ax(VBE_OK);
                return;
            }
            r.set_ax(VBE_FAILED);
            return;
        }
        describe_mode(*mode, block);
        r.set_ax(VBE_OK);
    }

    void describe_mode(const ModeDescription& mode, uint8_t* block) const {
        const CardProfile& profile = card_.profile();
        // Rounds up to whole bytes, so 15-bit pixels take 2. A 640-pixel line at that depth is
        // 1280 bytes plus the profile's padding.
        const int pixel_bytes = (mode.bits_per_pixel + 7) / 8;
        const uint32_t pitch =
            static_cast<uint32_t>(mode.width * pixel_bytes + profile.scan_line_padding_bytes);
        const bool direct = mode.bits_per_pixel > 8;
        std::memset(block, 0, 256);
        uint16_t attributes = 0x001B; // supported, extended info, colour, graphics
        if (profile.linear_buffer_address != 0) {
            attributes |= 0x0080;
        }
        put16(block + 0x00, attributes);
        block[0x02] = 0x07; // window A exists, is readable and writable
        block[0x03] = 0x00;
        put16(block + 0x04, profile.window_granularity_kb);
        put16(block + 0x06, 64);
        put16(block + 0x08, 0xA000);
        put32(block + 0x0C, far_pointer(ROM_SEGMENT, ROM_WINDOW_FUNCTION));
        put16(block + 0x10, static_cast<uint16_t>(pitch));
        put16(block + 0x12, static_cast<uint16_t>(mode.width));
        put16(block + 0x14, static_cast<uint16_t>(mode.height));
        block[0x16] = 8;
        block[0x17] = 16;
        block[0x18] = 1;
        block[0x19] = static_cast<uint8_t>(mode.bits_per_pixel);
        block[0x1A] = 1;
        // Memory model 6 is direct colour and 4 is packed pixels through the palette.
        block[0x1B] = direct ? 6 : 4;
        const uint32_t page = pitch * static_cast<uint32_t>(mode.height);
        // This field holds the number of pages less one: 1 MB with 640x480 at 8 bits and no
        // padding gives 1048576 / 307200 = 3 pages, stored as 2.
        block[0x1D] = static_cast<uint8_t>(std::min<uint32_t>(255, card_.vram_size() / page - 1));
        block[0x1E] = 1;
        struct Fields {
            uint8_t red_size, red_at, green_size, green_at, blue_size, blue_at, rsvd_size, rsvd_at;
        };
        // Sizes and bit positions of the colour fields, in the order they are stored from 1Fh on.
        // At 16 bits, red is 5 bits at bit 11, green 6 at bit 5 and blue 5 at bit 0. Palette modes
        // leave them all zero.
        Fields f{};
        switch (mode.bits_per_pixel) {
        case 15:
            f = {5, 10, 5, 5, 5, 0, 1, 15};
            break;
        case 16:
            f = {5, 11, 6, 5, 5, 0, 0, 0};
            break;
        case 24:
            f = {8, 16, 8, 8, 8, 0, 0, 0};
            break;
        case 32:
            f = {8, 16, 8, 8, 8, 0, 8, 24};
            break;
        default:
            break;
        }
        block[0x1F] = f.red_size;
        block[0x20] = f.red_at;
        block[0x21] = f.green_size;
        block[0x22] = f.green_at;
        block[0x23] = f.blue_size;
        block[0x24] = f.blue_at;
        block[0x25] = f.rsvd_size;
        block[0x26] = f.rsvd_at;
        put32(block + 0x28, profile.linear_buffer_address);
    }

    void set_vbe_mode(CpuRegisters& r) {
        const CardProfile& profile = card_.profile();
        const uint16_t request = r.bx();
        const bool linear = (request & 0x4000) != 0;
        const bool clear = (request & 0x8000) == 0;
        const uint16_t number = request & 0x3FFF;
        if (profile.set_mode_fails) {
            r.set_ax(VBE_FAILED);
            return;
        }
        // Numbers below 100h are standard modes and take the path of function 00h, with the
        // keep-memory flag moved from bit 15 to bit 7: BX=8013h becomes AX=0093h. The copy keeps
        // that AX away from the caller, who gets a VBE status instead.
        if (number < 0x100) {
            CpuRegisters standard = r;
            standard.set_ax(static_cast<uint16_t>(number | (clear ? 0 : 0x80)));
            set_video_mode(standard);
            r.set_ax(VBE_OK);
            return;
        }
        const ModeDescription* mode = profile.find_mode(number);
        if (mode == nullptr || (linear && profile.linear_buffer_address == 0)) {
            r.set_ax(VBE_FAILED);
            return;
        }
        card_.set_mode(mode, linear, clear);
        r.set_ax(VBE_OK);
    }

    void window_control(CpuRegisters& r) {
        if (r.bl() != 0) {
            r.set_ax(VBE_FAILED); // only window A exists
            return;
        }
        if (r.bh() == 0x01) {
            r.set_dx(card_.window_position);
            r.set_ax(VBE_OK);
            return;
        }
        if (r.bh() != 0x00) {
            r.set_ax(VBE_FAILED);
            return;
        }
        // Only moving the window is refused here. Reading its position has already been answered
        // above.
        if (card_.linear_enabled() && card_.profile().banks_refused_with_linear_buffer) {
            r.set_ax(VBE_INVALID_IN_MODE);
            return;
        }
        // The position counts granularity units, and the window's start must lie inside video
        // memory. With 64 KB units and 1 MB, position 15 is accepted and 16 is refused. The 64-bit
        // product cannot overflow before the comparison.
        const uint64_t offset = uint64_t{r.dx()} * card_.profile().window_granularity_kb * 1024;
        if (offset >= card_.vram_size()) {
            r.set_ax(VBE_FAILED);
            return;
        }
        card_.window_position = r.dx();
        r.set_ax(VBE_OK);
    }

    // Sets or reports the scan line length: BL=00h takes CX in pixels, 02h takes it in bytes, 01h
    // reads the current length and 03h the longest possible. The reply gives the length in bytes,
    // in pixels and the number of lines that fit in memory.
    void logical_scan_line(CpuRegisters& r) {
        const ModeDescription* mode = card_.graphics_mode();
        if (mode == nullptr) {
            r.set_ax(VBE_FAILED);
            return;
        }
        const uint32_t pixel_bytes = static_cast<uint32_t>(card_.bytes_per_pixel());
        const uint32_t padding = static_cast<uint32_t>(card_.profile().scan_line_padding_bytes);
        // The displayed height must still fit in video memory: 1 MB over 480 lines allows 2184
        // bytes a line.
        const uint32_t most = std::min<uint32_t>(0x7FFF, card_.vram_size() / mode->height);
        uint32_t bytes = card_.scan_line_bytes;
        switch (r.bl()) {
        case 0x00:
            bytes = uint32_t{r.cx()} * pixel_bytes + padding;
            break;
        case 0x02:
            bytes = r.cx();
            break;
        case 0x01:
        case 0x03:
            break;
        default:
            r.set_ax(VBE_FAILED);
            return;
        }
        // The maximum is only reported, and the card's length stays as it was. Other requests must
        // lie between the visible width and the maximum, and a read stores the same value back.
        if (r.bl() == 0x03) {
            bytes = most;
        } else if (bytes > most || bytes < static_cast<uint32_t>(mode->width) * pixel_bytes) {
            r.set_ax(VBE_FAILED);
            return;
        } else {
            card_.scan_line_bytes = bytes;
        }
        r.set_bx(static_cast<uint16_t>(bytes));
        // Padding is taken off before converting to pixels: 672 bytes with 32 of padding at 1 byte
        // per pixel gives 640. The inner minimum keeps the unsigned subtraction from wrapping when
        // the line is shorter than the padding.
        r.set_cx(static_cast<uint16_t>((bytes - std::min(bytes, padding)) / pixel_bytes));
        r.set_dx(static_cast<uint16_t>(card_.vram_size() / bytes));
        r.set_ax(VBE_OK);
    }

    void display_start(CpuRegisters& r) {
        switch (r.bl()) {
        case 0x00:
        // BL=80h is handled exactly like 00h, and the new start is stored at once.
        case 0x80:
            card_.display_start_x = r.cx();
            card_.display_start_y = r.dx();
            r.set_ax(VBE_OK);
            break;
        case 0x01:
            r.set_bh(0);
            r.set_cx(static_cast<uint16_t>(card_.display_start_x));
            r.set_dx(static_cast<uint16_t>(card_.display_start_y));
            r.set_ax(VBE_OK);
            break;
        default:
            r.set_ax(VBE_FAILED);
            break;
        }
    }

    void dac_format(CpuRegisters& r) {
        switch (r.bl()) {
        case 0x00:
            // The DAC is either 6 or 8 bits wide: a request for 7 gives 6. BH tells the caller
            // what was chosen, and later DAC writes are masked to that width.
            card_.dac_width_bits = r.bh() >= 8 ? 8 : 6;
            r.set_bh(static_cast<uint8_t>(card_.dac_width_bits));
            r.set_ax(VBE_OK);
            break;
        case 0x01:
            r.set_bh(static_cast<uint8_t>(card_.dac_width_bits));
            r.set_ax(VBE_OK);
            break;
        default:
            r.set_ax(VBE_FAILED);
            break;
        }
    }

    // Both refer to objects owned elsewhere, so the machine and its card must outlive the handler.
    Machine& machine_;
    VideoCard& card_;
};
} // namespace

void install_native_video_bios(Machine& machine) {
    machine.set_interrupt(0x10, NativeVideoBios(machine));
}
