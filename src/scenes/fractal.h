/*
 * Declares an escape-time renderer that draws into FrameBuffer until a key stops it.
 */
#pragma once
#include <cstdint>

void render_fractal(int32_t iteration_limit, int32_t escape_bound, float x_left, float x_right,
                    float y_top, float y_bottom, float c_real, float c_imag);
