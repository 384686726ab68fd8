// The flow scene in the state the show has it in (every record of the ring emitted, most of them
// live), one frame at a time with the rest of the show's frame between the steps: the picture
// copied out and blurred, which also takes the field and the records out of the nearer caches.
// Its floor is the memory traffic alone: the same records read and written back, the same three
// field loads and the same scattered store per live particle, without the arithmetic.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "driver/start_up_state.h"
#include "scenes/flow.h"
#include "scenes/particles.h"
#include "scenes/tables.h"
#include "video/frame_buffer.h"

#include "rest_of_frame.h"

namespace {
constexpr int FLOW_RECORDS = 9990;

// The scene as the show starts it, played past the first wrap of its ring.
void start_flow() {
    restore_start_up_state();
    build_plasma_field();
    build_colour_table();
    for (Particle& particle : ParticlePool) {
        particle.x = -1.0f;
    }
    for (int frame = 0; frame < 700; ++frame) {
        flow_step();
        rest_of_frame();
    }
}

int live_records() {
    int live = 0;
    for (int k = 0; k < FLOW_RECORDS; ++k) {
        live += ParticlePool[k].x > 0.0f;
    }
    return live;
}

template <typename Step> void time_frames(benchmark::State& state, Step step) {
    start_flow();
    int64_t live = 0;
    for (auto _ : state) {
        live += live_records();
        timed_frame(state, step);
    }
    state.counters["live"] = static_cast<double>(live) / static_cast<double>(state.iterations());
}

void BM_flow_step(benchmark::State& state) {
    time_frames(state, flow_step);
}
BENCHMARK(BM_flow_step)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The loads and stores of a step over the records as they stand, which it leaves unchanged.
void memory_traffic() {
    int32_t sum = 0;
    for (int k = 0; k < FLOW_RECORDS; ++k) {
        Particle& particle = ParticlePool[k];
        if (!(particle.x > 0.0f)) {
            continue;
        }
        const int p = static_cast<int>(particle.y) * SCREEN_WIDTH + static_cast<int>(particle.x);
        sum += PlasmaField[p] - PlasmaField[p - 1] + PlasmaField[p - SCREEN_WIDTH];
        FrameBuffer[p] = ColourTable[k];
        Particle moved = particle;
        benchmark::DoNotOptimize(moved);
        particle = moved;
    }
    benchmark::DoNotOptimize(sum);
}

void BM_flow_memory_floor(benchmark::State& state) {
    time_frames(state, memory_traffic);
}
BENCHMARK(BM_flow_memory_floor)->UseManualTime()->Unit(benchmark::kMicrosecond);
} // namespace
