#pragma once
#include <cstdint>
#include <numbers>

extern float flow_angle;
extern int32_t flow_emit_index;
// The emitter path's angle factor; the fountain changes it while it plays and puts this back.
constexpr auto FLOW_ANGLE_SCALE = static_cast<float>(std::numbers::pi / 10.0);
extern float angle_scale;

void flow_step();
