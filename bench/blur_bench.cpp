// Every form of the blur, against the bound set by the chain through the left neighbour: a form
// that takes one step of that chain per pixel cannot beat one masked add and shift per pixel in
// sequence; the block forms take one step per block of four pixels.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "video/blur_forms.h"

namespace {
constexpr int BLURRED_PIXELS = LAST_BLURRED - FIRST_BLURRED + 1;

using Frame = std::vector<uint32_t>;

Frame random_frame() {
    std::mt19937 random(1);
    Frame frame(FRAME_PIXELS);
    for (uint32_t& p : frame) {
        p = random() & 0xFFFFFF;
    }
    return frame;
}

// What the show blurs: trails of points moving in a few swarms, black around them.
Frame trails_frame() {
    std::mt19937 random(2);
    Frame frame(FRAME_PIXELS, 0);
    std::normal_distribution<double> spread(0.0, 18.0);
    const int centres[5][2] = {{60, 50}, {250, 40}, {160, 100}, {80, 160}, {270, 150}};
    for (int step = 0; step < 40; ++step) {
        for (int n = 0; n < 1400; ++n) {
            const int* centre = centres[n % 5];
            const int x = centre[0] + static_cast<int>(spread(random));
            const int y = centre[1] + static_cast<int>(spread(random));
            if (x > 2 && x < SCREEN_WIDTH - 3 && y > 2 && y < SCREEN_HEIGHT - 3) {
                frame[static_cast<size_t>(y * SCREEN_WIDTH + x)] = random() & 0xFFFFFF;
            }
        }
        blur_reference(frame.data());
    }
    return frame;
}

// Each pass starts from the same picture: a frame blurred again and again fades to black, which
// the block forms pass over at almost no cost.
void blur_picture(benchmark::State& state, void (*blur)(uint32_t* pixels), const Frame& picture) {
    for (auto _ : state) {
        std::memcpy(FrameBuffer, picture.data(), FRAME_BYTES);
        const auto start = std::chrono::steady_clock::now();
        blur(FrameBuffer);
        benchmark::ClobberMemory();
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    state.SetItemsProcessed(state.iterations() * BLURRED_PIXELS);
}

void blur_with_frame(uint32_t* pixels) {
    if (pixels == FrameBuffer) {
        blur_frame();
    }
}

bool always() {
    return true;
}

struct Form {
    const char* name;
    void (*blur)(uint32_t* pixels);
    bool (*available)();
};

const Form FORMS[] = {
    {"blur_frame", blur_with_frame, always},
    {"reference", blur_reference, always},
    {"portable", blur_portable, always},
#if TRAILS_BLUR_SSE2
    {"sse2", blur_sse2, always},
#endif
#if TRAILS_BLUR_AVX2
    {"avx2", blur_avx2, processor_has_avx2},
#endif
};

void register_forms() {
    static const Frame random = random_frame();
    static const Frame trails = trails_frame();
    const struct {
        const char* name;
        const Frame* frame;
    } pictures[] = {{"random", &random}, {"trails", &trails}};
    for (const auto& picture : pictures) {
        for (const Form& form : FORMS) {
            const std::string name = std::string("BM_blur/") + picture.name + "/" + form.name;
            benchmark::RegisterBenchmark(name.c_str(), [form, frame = picture.frame](
                                                           benchmark::State& state) {
                if (!form.available()) {
                    state.SkipWithError("not on this processor");
                    return;
                }
                blur_picture(state, form.blur, *frame);
            })->UseManualTime();
        }
    }
}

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

int main(int argc, char** argv) {
    register_forms();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
