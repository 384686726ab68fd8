// The whole show on the virtual clock against the work it cannot avoid: every presented frame is
// blurred once, and a blur is a chain of 63358 dependent masked adds and shifts.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "driver/show.h"
#include "driver/start_up_state.h"
#include "host/show_length.h"
#include "platform/pc.h"
#include "scenes/tables.h"

namespace {
constexpr int BLURRED_PIXELS = 63358;

// One run of the program as it is loaded.
void BM_show_headless(benchmark::State& state) {
    for (auto _ : state) {
        auto machine = make_pc(standard_card(), ClockKind::virtual_time);
        MachineScope scope(*machine);
        restore_start_up_state();
        benchmark::DoNotOptimize(show::main());
    }
    state.counters["per_frame"] =
        benchmark::Counter(SHOW_PRESENTED_FRAMES, benchmark::Counter::kIsIterationInvariantRate |
                                                      benchmark::Counter::kInvert);
}
BENCHMARK(BM_show_headless)->Unit(benchmark::kMillisecond);

void BM_build_plasma_field(benchmark::State& state) {
    for (auto _ : state) {
        build_plasma_field();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_build_plasma_field)->Unit(benchmark::kMillisecond);

void BM_build_colour_table(benchmark::State& state) {
    for (auto _ : state) {
        build_colour_table();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_build_colour_table)->Unit(benchmark::kMillisecond);

// v = ((v & 0xFCFCFC) + a[i]) >> 2 over precomputed neighbour sums, once per frame of the show:
// the chain alone, with nothing loaded but one sum per pixel.
void BM_blur_chain_whole_show(benchmark::State& state) {
    std::vector<uint32_t> sums(BLURRED_PIXELS);
    std::mt19937 random(2);
    for (uint32_t& a : sums) {
        a = (random() & 0xFCFCFC) + (random() & 0xFCFCFC) + (random() & 0xFCFCFC);
    }
    uint32_t v = 0;
    for (auto _ : state) {
        for (int blur = 0; blur < SHOW_PRESENTED_FRAMES; ++blur) {
            benchmark::DoNotOptimize(sums.data());
            for (int i = 0; i < BLURRED_PIXELS; ++i) {
                v = ((v & 0xFCFCFC) + sums[static_cast<size_t>(i)]) >> 2;
            }
        }
        benchmark::DoNotOptimize(v);
    }
    state.counters["per_blur"] =
        benchmark::Counter(SHOW_PRESENTED_FRAMES, benchmark::Counter::kIsIterationInvariantRate |
                                                      benchmark::Counter::kInvert);
}
BENCHMARK(BM_blur_chain_whole_show)->Unit(benchmark::kMillisecond);
} // namespace
