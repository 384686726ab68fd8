// The CRT look of one 320x200 picture at the window's usual scale (960x800) and at one pixel
// per line (a recording's 320x400): what it adds to every scan-out shown or recorded.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "host/image/crt_look.h"

namespace {
void BM_crt_picture(benchmark::State& state) {
    std::mt19937 random(3);
    std::vector<uint32_t> card(320 * 200);
    for (uint32_t& pixel : card) {
        pixel = random() & 0xFFFFFF;
    }
    const CrtScale scale{static_cast<int>(state.range(0)), static_cast<int>(state.range(1))};
    for (auto _ : state) {
        Picture look = crt_picture(card.data(), 320, 200, scale);
        benchmark::DoNotOptimize(look.pixels.data());
    }
}
BENCHMARK(BM_crt_picture)->Args({1, 1})->Args({3, 2})->Unit(benchmark::kMicrosecond);
} // namespace
