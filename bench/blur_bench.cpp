// The blur against the bound set by its own dependency chain: each pixel needs the one just
// written to its left, so no blur can beat one masked add and shift per pixel in sequence.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "video/frame_buffer.h"

namespace {
constexpr int BLURRED_PIXELS = 63358;

void fill_frame() {
    std::mt19937 random(1);
    for (uint32_t& p : FrameBuffer) {
        p = random() & 0xFFFFFF;
    }
}

void BM_blur_frame(benchmark::State& state) {
    fill_frame();
    for (auto _ : state) {
        blur_frame();
        benchmark::DoNotOptimize(FrameBuffer);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * BLURRED_PIXELS);
}
BENCHMARK(BM_blur_frame);

// v = ((v & 0xFCFCFC) + a[i]) >> 2 over precomputed sums: the chain alone.
void BM_blur_dependency_chain(benchmark::State& state) {
    std::vector<uint32_t> sums(BLURRED_PIXELS);
    std::mt19937 random(2);
    for (uint32_t& a : sums) {
        a = (random() & 0xFCFCFC) + (random() & 0xFCFCFC) + (random() & 0xFCFCFC);
    }
    for (auto _ : state) {
        uint32_t v = 0;
        for (int i = 0; i < BLURRED_PIXELS; ++i) {
            v = ((v & 0xFCFCFC) + sums[static_cast<size_t>(i)]) >> 2;
        }
        benchmark::DoNotOptimize(v);
    }
    state.SetItemsProcessed(state.iterations() * BLURRED_PIXELS);
}
BENCHMARK(BM_blur_dependency_chain);
} // namespace

BENCHMARK_MAIN();
