// One picture's hash as --frame-hashes writes it: 64-bit FNV-1a, one multiply per byte, each
// waiting for the one before. Folding each word's zero top byte into the multiply before it
// leaves three multiplies a word; four pictures side by side keep the multiplier busy with four
// independent chains, which is how the hash log's workers hash (the whole hashed run:
// show_bench.cpp).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "host/frame_hash.h"

namespace {
constexpr int SIDE_BY_SIDE = 4;

std::vector<uint32_t> random_picture(unsigned seed) {
    std::vector<uint32_t> pixels(320 * 200);
    std::mt19937 random(seed);
    for (uint32_t& p : pixels) {
        p = random() & 0xFFFFFF;
    }
    return pixels;
}

void BM_frame_hash(benchmark::State& state) {
    const std::vector<uint32_t> pixels = random_picture(3);
    const ScanOut picture{0, 320, 200, pixels.data()};
    for (auto _ : state) {
        benchmark::DoNotOptimize(frame_hash(picture));
    }
    state.SetBytesProcessed(state.iterations() * 256000);
}
BENCHMARK(BM_frame_hash)->Unit(benchmark::kMicrosecond);

// The time per picture is the iteration's time divided by four.
void BM_frame_hashes_side_by_side(benchmark::State& state) {
    std::vector<std::vector<uint32_t>> pixels;
    std::vector<ScanOut> pictures;
    for (int k = 0; k < SIDE_BY_SIDE; ++k) {
        pixels.push_back(random_picture(3 + static_cast<unsigned>(k)));
    }
    for (const auto& p : pixels) {
        pictures.push_back(ScanOut{0, 320, 200, p.data()});
    }
    uint64_t hashes[SIDE_BY_SIDE];
    for (auto _ : state) {
        frame_hashes(pictures.data(), SIDE_BY_SIDE, hashes);
        benchmark::DoNotOptimize(hashes);
    }
    state.SetBytesProcessed(state.iterations() * 256000 * SIDE_BY_SIDE);
    state.counters["per_picture"] = benchmark::Counter(
        SIDE_BY_SIDE, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_frame_hashes_side_by_side)->Unit(benchmark::kMicrosecond);
} // namespace
