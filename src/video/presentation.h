#pragma once
#include <cstdint>

// Window A of the display, where banks of display memory appear.
constexpr uint32_t WINDOW_ADDRESS = 0xA0000;
constexpr int32_t WINDOW_BYTES = 65536;

// Set once the card refused a bank while the linear frame buffer is mapped: from then on the
// frames go through the linear buffer instead of the window.
extern uint8_t linear_presentation;

void present_frame(int32_t byte_count);
void set_display_bank(uint16_t bank);
void wait_vertical_retrace();
int key_pressed();
