// What the show does to a frame after a scene's step: the picture copied out to display memory and
// blurred; between a scene's benchmarked steps it also takes the scene's data out of the nearer
// caches.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <vector>

#include "video/frame_buffer.h"

inline void rest_of_frame() {
    static std::vector<uint32_t> display_memory(FRAME_PIXELS);
    std::memcpy(display_memory.data(), FrameBuffer, FRAME_BYTES);
    blur_frame();
}

// One benchmarked frame: the scene's `step` alone is timed (manual time), then the rest of it.
template <typename Step> void timed_frame(benchmark::State& state, Step step) {
    const auto start = std::chrono::steady_clock::now();
    step();
    benchmark::ClobberMemory();
    state.SetIterationTime(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    rest_of_frame();
}
