#include "video/presentation.h"

#include <cstring>

#include "platform/program_storage.h"
#include "platform/runtime.h"
#include "vbe/vbe.h"
#include "video/frame_buffer.h"

uint8_t linear_presentation = 0;
PROGRAM_STORAGE(linear_presentation);

namespace {
constexpr uint16_t INPUT_STATUS_1 = 0x3DA;
constexpr uint8_t VERTICAL_RETRACE = 0x08;

// Forward copy: whole 32-bit words, then the last 0 to 3 bytes one by one.
void copy_to_window(const uint8_t* source, int32_t byte_count) {
    uint8_t* window = linear_memory(WINDOW_ADDRESS, static_cast<uint32_t>(byte_count));
    const int32_t word_bytes = byte_count & ~3;
    std::memcpy(window, source, static_cast<size_t>(word_bytes));
    for (int32_t i = word_bytes; i < byte_count; ++i) {
        window[i] = source[i];
    }
}

// Display memory from byte 0 as the linear buffer's selector covers it, in one forward copy.
void copy_to_linear_buffer(int32_t byte_count) {
    SegmentImage segments;
    read_segment_registers(&segments);
    far_copy(segments.ds, near_offset(FrameBuffer), linear_buffer_selector, 0,
             static_cast<uint32_t>(byte_count));
}

void present_banked(const uint8_t* source, int32_t byte_count) {
    const int32_t full_banks = byte_count / WINDOW_BYTES;
    const int32_t rest = byte_count - full_banks * WINDOW_BYTES;
    for (int32_t bank = 0; bank < full_banks; ++bank) {
        set_display_bank(static_cast<uint16_t>(bank));
        if (linear_presentation) {
            return;
        }
        copy_to_window(source + bank * WINDOW_BYTES, WINDOW_BYTES);
    }
    if (rest > 0) {
        set_display_bank(static_cast<uint16_t>(full_banks));
        if (linear_presentation) {
            return;
        }
        copy_to_window(source + full_banks * WINDOW_BYTES, rest);
    }
    set_display_bank(0);
}
} // namespace

void set_display_bank(uint16_t bank) {
    RegisterImage registers{};
    registers.eax = 0x4F05;
    registers.ebx = 0x0000; // BH 0: set the window; BL 0: window A
    registers.edx = static_cast<uint16_t>(bank << granularity_shift);
    interrupt_call(0x10, &registers, &registers);
    // A card may keep its window still while the linear buffer is on (VBE 3.0 allows it);
    // every bank would then land on bank 0.
    if ((registers.eax & 0xFFFF) != VBE_SUCCESS && linear_buffer_mapped != 0) {
        linear_presentation = 1;
    }
}

void present_frame(int32_t byte_count) {
    // Never read past the image, whatever a caller asks for.
    if (byte_count > FRAME_BYTES) {
        byte_count = FRAME_BYTES;
    }
    if (!linear_presentation) {
        present_banked(reinterpret_cast<const uint8_t*>(FrameBuffer), byte_count);
    }
    if (linear_presentation && byte_count > 0) {
        copy_to_linear_buffer(byte_count);
    }
}

void wait_vertical_retrace() {
    while ((inportb(INPUT_STATUS_1) & VERTICAL_RETRACE) == 0) {
    }
    while ((inportb(INPUT_STATUS_1) & VERTICAL_RETRACE) != 0) {
    }
}

int key_pressed() {
    RegisterImage registers{};
    registers.eax = 0x0B00; // DOS: standard input status
    interrupt_call(0x21, &registers, &registers);
    return static_cast<int8_t>(registers.eax & 0xFF);
}
