// The whole show on the virtual clock, alone and with every scan-out hashed as --frame-hashes
// hashes it, against what it cannot avoid: every presented frame copied into display memory. The
// blur's chain through the left neighbour, once per frame, was a bound for a blur that follows it
// pixel by pixel; the show as a whole now takes less.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <random>
#include <vector>

#include "driver/show.h"
#include "driver/start_up_state.h"
#include "host/core/show_length.h"
#include "host/hashing/frame_hash_log.h"
#include "platform/pc.h"
#include "scenes/tables.h"

namespace {
constexpr int BLURRED_PIXELS = 63358;

void count_frames(benchmark::State& state) {
    state.counters["per_frame"] =
        benchmark::Counter(SHOW_PRESENTED_FRAMES, benchmark::Counter::kIsIterationInvariantRate |
                                                      benchmark::Counter::kInvert);
}

// One run of the program as it is loaded.
void BM_show_headless(benchmark::State& state) {
    for (auto _ : state) {
        auto machine = make_pc(standard_card());
        MachineScope scope(*machine);
        restore_start_up_state();
        benchmark::DoNotOptimize(show::main());
    }
    count_frames(state);
}
BENCHMARK(BM_show_headless)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same with a hash log on the card's scan-outs: its workers run beside the show, so the
// figure that counts is the wall clock's.
void BM_show_headless_hashed(benchmark::State& state) {
    const std::string path =
        (std::filesystem::temp_directory_path() / "trails-bench-frame-hashes.txt").string();
    for (auto _ : state) {
        auto machine = make_pc(standard_card());
        MachineScope scope(*machine);
        restore_start_up_state();
        FrameHashLog hashes(path);
        machine->card().add_scan_out_sink(
            [&hashes](const ScanOut& picture) { hashes.record(picture); });
        benchmark::DoNotOptimize(show::main());
        hashes.finish();
        hashes.commit();
    }
    std::filesystem::remove(path);
    count_frames(state);
}
BENCHMARK(BM_show_headless_hashed)->Unit(benchmark::kMillisecond)->UseRealTime();

// The show's own output: 256000 bytes into display memory for every presented frame.
void BM_show_presents_alone(benchmark::State& state) {
    std::vector<uint32_t> frame(64000, 0x123456);
    std::vector<uint32_t> display(64000);
    for (auto _ : state) {
        for (int present = 0; present < SHOW_PRESENTED_FRAMES; ++present) {
            std::memcpy(display.data(), frame.data(), 256000);
            benchmark::ClobberMemory();
        }
    }
    count_frames(state);
}
BENCHMARK(BM_show_presents_alone)->Unit(benchmark::kMillisecond);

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
// the pixel-by-pixel chain alone, with nothing loaded but one sum per pixel.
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
