// One picture's hash as --frame-hashes writes it: 64-bit FNV-1a, one multiply per byte, each
// waiting for the one before. Folding each word's zero top byte into the multiply before it
// leaves three multiplies a word. The hash log keeps a picture without its black runs of 16 words
// (the copy the show's thread waits for) and hashes four kept pictures side by side, so that
// four independent chains keep the multiplier busy (the whole hashed run: show_bench.cpp).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "host/hashing/frame_hash.h"
#include "host/hashing/kept_picture.h"

namespace {
constexpr int SIDE_BY_SIDE = 4;

// Random colours, with two runs of sixteen words in five black, as in the show.
std::vector<uint32_t> show_like_picture(unsigned seed) {
    std::vector<uint32_t> pixels(320 * 200);
    std::mt19937 random(seed);
    for (size_t i = 0; i < pixels.size(); i += WORDS_PER_RUN) {
        const bool black = random() % 5 < 2;
        for (size_t k = 0; k < WORDS_PER_RUN; ++k) {
            pixels[i + k] = black ? 0 : random() & 0xFFFFFF;
        }
    }
    return pixels;
}

void per_picture(benchmark::State& state, int pictures) {
    state.SetBytesProcessed(state.iterations() * 256000 * pictures);
    state.counters["per_picture"] = benchmark::Counter(
        pictures, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_frame_hash(benchmark::State& state) {
    const std::vector<uint32_t> pixels = show_like_picture(3);
    const ScanOut picture{0, 320, 200, pixels.data()};
    for (auto _ : state) {
        benchmark::DoNotOptimize(frame_hash(picture));
    }
    per_picture(state, 1);
}
BENCHMARK(BM_frame_hash)->Unit(benchmark::kMicrosecond);

// What the show's thread does for each scan-out.
void BM_keep_picture(benchmark::State& state) {
    const std::vector<uint32_t> pixels = show_like_picture(3);
    const ScanOut picture{0, 320, 200, pixels.data()};
    std::vector<KeptPicture> ring(16);
    size_t next = 0;
    for (auto _ : state) {
        keep_picture(picture, ring[next]);
        next = (next + 1) % ring.size();
        benchmark::ClobberMemory();
    }
    per_picture(state, 1);
}
BENCHMARK(BM_keep_picture)->Unit(benchmark::kMicrosecond);

// What a worker does for a batch.
void BM_kept_picture_hashes_side_by_side(benchmark::State& state) {
    std::vector<std::vector<uint32_t>> pixels;
    std::vector<KeptPicture> kept(SIDE_BY_SIDE);
    std::vector<const KeptPicture*> pictures;
    for (int k = 0; k < SIDE_BY_SIDE; ++k) {
        pixels.push_back(show_like_picture(3 + static_cast<unsigned>(k)));
        keep_picture(ScanOut{k, 320, 200, pixels.back().data()}, kept[static_cast<size_t>(k)]);
        pictures.push_back(&kept[static_cast<size_t>(k)]);
    }
    uint64_t hashes[SIDE_BY_SIDE];
    for (auto _ : state) {
        kept_picture_hashes(pictures.data(), SIDE_BY_SIDE, hashes);
        benchmark::DoNotOptimize(hashes);
    }
    per_picture(state, SIDE_BY_SIDE);
}
BENCHMARK(BM_kept_picture_hashes_side_by_side)->Unit(benchmark::kMicrosecond);
} // namespace
