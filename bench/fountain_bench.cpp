// The fountain scene in the state the show has it in (its 1024 particles launched and played for
// a while), one frame at a time with the rest of the show's frame between the steps. Its bounds:
// the chain of random draws through the shared sequence (one a particle, each waiting for the one
// before), and the three divisions a particle takes per frame, side by side.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "driver/start_up_state.h"
#include "scenes/fountain.h"
#include "scenes/particles.h"
#include "scenes/random.h"
#include "scenes/tables.h"
#include "video/frame_buffer.h"

#include "rest_of_frame.h"

namespace {
constexpr int FOUNTAIN_PARTICLES = 1024;

void start_fountain() {
    restore_start_up_state();
    build_colour_table();
    fountain_build_tables();
    for (int particle = 0; particle <= FOUNTAIN_PARTICLES; ++particle) {
        fountain_launch(particle);
    }
    for (int frame = 0; frame < 200; ++frame) {
        fountain_step();
        rest_of_frame();
    }
}

template <typename Step> void time_frames(benchmark::State& state, Step step) {
    start_fountain();
    for (auto _ : state) {
        timed_frame(state, step);
    }
}

void BM_fountain_step(benchmark::State& state) {
    time_frames(state, fountain_step);
}
BENCHMARK(BM_fountain_step)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_fountain_moves(benchmark::State& state) {
    time_frames(state, [] {
        for (int particle = 0; particle < FOUNTAIN_PARTICLES; ++particle) {
            fountain_move(particle);
        }
    });
}
BENCHMARK(BM_fountain_moves)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_fountain_plots(benchmark::State& state) {
    time_frames(state, [] {
        for (int particle = 0; particle < FOUNTAIN_PARTICLES; ++particle) {
            fountain_plot(particle);
        }
    });
}
BENCHMARK(BM_fountain_plots)->UseManualTime()->Unit(benchmark::kMicrosecond);

// A frame's random draws alone, one a particle in turn.
void BM_fountain_random_chain(benchmark::State& state) {
    time_frames(state, [] {
        int sum = 0;
        for (int particle = 0; particle < FOUNTAIN_PARTICLES; ++particle) {
            sum += random_int();
        }
        benchmark::DoNotOptimize(sum);
    });
}
BENCHMARK(BM_fountain_random_chain)->UseManualTime()->Unit(benchmark::kMicrosecond);

// A frame's divisions alone: the descent in the move, the two projections in the plot.
void BM_fountain_divisions(benchmark::State& state) {
    time_frames(state, [] {
        double sum = 0.0;
        for (int particle = 0; particle < FOUNTAIN_PARTICLES; ++particle) {
            const double height = FountainParticle.height[particle];
            const double depth = FountainParticle.radius[particle] + 600.0;
            double descent = (250.0 - height) / 250.0;
            double across = FountainParticle.angle[particle] / depth;
            double up = height / depth;
            benchmark::DoNotOptimize(descent);
            benchmark::DoNotOptimize(across);
            benchmark::DoNotOptimize(up);
            sum += descent;
        }
        benchmark::DoNotOptimize(sum);
    });
}
BENCHMARK(BM_fountain_divisions)->UseManualTime()->Unit(benchmark::kMicrosecond);
} // namespace
