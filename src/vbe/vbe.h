#pragma once
#include <cstdint>

int vbe_detect();
int vbe_find_mode(int x_resolution, int y_resolution, int bits_per_pixel);
int vbe_init_mode(int mode_number);
void set_text_mode(int mode);
