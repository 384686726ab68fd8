#pragma once
#include <cstdint>
#include <vector>

#include "host/image/picture.h"
#include "host/image/window_layout.h"

// What the host draws over the shown picture at the view's own pixels (a control bar, a mark,
// a note): 0xAARRGGBB words with straight alpha, transparent outside `areas`. A view blends
// it over the picture as it shows it; it never reaches a scan-out or a file.
struct OverlayLayer {
    Picture pixels;
    std::vector<Placement> areas; // where it has anything, within `pixels`, none overlapping

    // A transparent layer of `size`, no areas.
    void clear(PixelSize size);
    bool empty() const { return areas.empty(); }
    // Fills `area` (clipped to the layer) with `argb` and adds it to the areas.
    void fill(Placement area, uint32_t argb);
    // Whether window row `y` has anything in it.
    bool covers_row(int y) const;
};

// Blends the layer's row `y` over `row`, 0x00RRGGBB words as wide as the layer.
void blend_layer_row(const OverlayLayer& layer, int y, uint32_t* row);

// `rgb` with `alpha` (0 to 255).
constexpr uint32_t with_alpha(uint32_t rgb, uint32_t alpha) {
    return (alpha << 24) | (rgb & 0xFFFFFF);
}
