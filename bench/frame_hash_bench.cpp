// One picture's hash as --frame-hashes writes it: 64-bit FNV-1a, one multiply per byte, each
// waiting for the one before, so a picture takes as long as 256000 multiplies in sequence. That
// is several times the show's own work for a frame, which is why the hash log hashes on threads
// of its own (the whole hashed run: show_bench.cpp).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "host/frame_hash.h"

namespace {
void BM_frame_hash(benchmark::State& state) {
    std::vector<uint32_t> pixels(320 * 200);
    std::mt19937 random(3);
    for (uint32_t& p : pixels) {
        p = random() & 0xFFFFFF;
    }
    const ScanOut picture{0, 320, 200, pixels.data()};
    for (auto _ : state) {
        benchmark::DoNotOptimize(frame_hash(picture));
    }
    state.SetBytesProcessed(state.iterations() * 256000);
}
BENCHMARK(BM_frame_hash)->Unit(benchmark::kMicrosecond);
} // namespace
