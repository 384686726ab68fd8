// The control bar at the window's usual size: drawing it anew (once a scan-out while it shows
// and the show plays) and blending the rows it covers over the window's rows, which is what it
// adds to each picture shown.
#include <benchmark/benchmark.h>

#include <vector>

#include "host/core/show_length.h"
#include "host/core/show_scenes.h"
#include "host/image/control_bar_layer.h"

namespace {
constexpr PixelSize WINDOW{960, 720};

void BM_control_bar_drawn(benchmark::State& state) {
    OverlayLayer layer;
    const ControlBarLayout layout = lay_out_control_bar(WINDOW);
    int64_t scan_out = 0;
    for (auto _ : state) {
        layer.clear(WINDOW);
        draw_control_bar(layer, layout,
                         {scan_out++ % SHOW_SCAN_OUTS, SHOW_SCAN_OUTS, false, 1.0, SHOW_SCENES});
        benchmark::DoNotOptimize(layer.pixels.pixels.data());
    }
}
BENCHMARK(BM_control_bar_drawn)->Unit(benchmark::kMicrosecond);

void BM_control_bar_blended(benchmark::State& state) {
    OverlayLayer layer;
    layer.clear(WINDOW);
    const ControlBarLayout layout = lay_out_control_bar(WINDOW);
    draw_control_bar(layer, layout, {1000, SHOW_SCAN_OUTS, false, 1.0, SHOW_SCENES});
    std::vector<uint32_t> row(static_cast<size_t>(WINDOW.width), 0x336699);
    for (auto _ : state) {
        for (int y = layout.bar.y; y < layout.bar.y + layout.bar.height; ++y) {
            blend_layer_row(layer, y, row.data());
        }
        benchmark::DoNotOptimize(row.data());
    }
}
BENCHMARK(BM_control_bar_blended)->Unit(benchmark::kMicrosecond);
} // namespace
