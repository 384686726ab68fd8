#pragma once
#include <cstdint>

#include "dpmi/fatal_error.h"
#include "vbe/mode_info.h"
#include "vbe/vbe_info.h"

// The only answer in AX that counts as success of a VBE function.
constexpr uint16_t VBE_SUCCESS = 0x004F;

// The layer's status: 0 reset, 1 linear frame buffer mapped, 2 controller without "VESA".
extern uint8_t vbe_status;

// Controller and mode discovery.
int vbe_detect();
int vbe_get_mode_info(int mode_number);
int vbe_find_mode(int x_resolution, int y_resolution, int bits_per_pixel);

// Mode set. vbe_init_mode returns VbeVersion on success and 0 on failure.
int vbe_init_mode(int mode_number);
int vbe_prepare_mode();
int vbe_apply_mode(int mode_number);
int vbe_set_mode(int mode_number);
void vbe_set_scan_line_length(int pixels);

// Bank number to window position (in units of the mode's WinGranularity), worked out by the
// mode set for the presentation.
extern uint8_t granularity_shift;

// The linear frame buffer of the mode set last, when it was mapped.
extern uint8_t linear_buffer_mapped;
extern uint32_t linear_buffer_base;
extern uint16_t linear_buffer_selector;

// What vbe_map_linear_buffer made last, released before it maps anew; 0 stands for nothing.
struct LinearBufferRecord {
    uint32_t linear_address;
    uint32_t selector;
};
extern LinearBufferRecord linear_buffer_record;

int vbe_map_linear_buffer(uint32_t physical_address, uint16_t* selector);

// Further display services.
bool vbe_set_dac_width_8();
bool vbe_set_dac_width_6();
void vga_set_dac_block(int first_register, int count, const void* block);
int vga_get_dac_block(int first_register, int count, void* block);
void vbe_set_display_start(int pixel, int scan_line);
