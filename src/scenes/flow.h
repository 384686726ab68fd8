#pragma once
#include <cstdint>

extern float flow_angle;
extern int32_t flow_emit_index;
extern float angle_scale;

void flow_step();
