// Stand-ins for the start-up tables and scenes until they are written: they keep the run's
// sequence of frames and retraces, and draw nothing.
#include "driver/play_frames.h"
#include "driver/random.h"
#include "driver/tables.h"
#include "scenes/burst.h"
#include "scenes/flow.h"
#include "scenes/fountain.h"
#include "scenes/fractal.h"

float flow_angle = 0.0f;
int32_t flow_emit_index = 0;
float angle_scale = 0.314159274f;

void fountain_step() {}
void fountain_run() {
    particle_limit = 1024;
    play_frames(fountain_step, 550);
    particle_limit = 10000;
}
void flow_step() {}
