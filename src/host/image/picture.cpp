/*
 * Resizes pictures in two ways and works out the aspect ratios they are shown in. scale_nearest
 * picks one source pixel per target pixel, while scale_area averages, using weights that
 * area_spans prepares once per axis. All of it is whole-number arithmetic, with 64-bit
 * intermediates where products grow large.
 */
#include "host/image/picture.h"

#include <numeric>

namespace {
// One target pixel's share of the source along one axis: the source cells it overlaps, with
// the length of the overlap in target-pixel units scaled to 1 << 16.
struct Span {
    // Index of the first source cell overlapped; weights[i] belongs to cell first + i.
    int first = 0;
    std::vector<uint32_t> weights;
};

// Shrinking 3 cells to 2 makes a target pixel 3 units long and a source cell 2. Pixel 0 covers 0
// to 3: all of cell 0 (2/3, weight 43690) and half of cell 1 (1/3, weight 21845). Weights are
// rounded down, so a span's sum can fall a little short of 65536 but never exceeds it.
std::vector<Span> area_spans(int source_length, int target_length) {
    std::vector<Span> spans(static_cast<size_t>(target_length));
    // Positions in units of 1 / (source_length * target_length), so every edge is whole.
    const int64_t step = source_length; // one target pixel
    for (int t = 0; t < target_length; ++t) {
        const int64_t begin = t * step;
        const int64_t end = begin + step;
        Span& span = spans[static_cast<size_t>(t)];
        span.first = static_cast<int>(begin / target_length);
        for (int s = span.first; s < source_length && int64_t{s} * target_length < end; ++s) {
            const int64_t cell_begin = std::max<int64_t>(int64_t{s} * target_length, begin);
            const int64_t cell_end = std::min<int64_t>(int64_t{s + 1} * target_length, end);
            span.weights.push_back(static_cast<uint32_t>((cell_end - cell_begin) * 65536 / step));
        }
    }
    return spans;
}
} // namespace

Picture scale_nearest(const ScanOut& source, PixelSize size) {
    Picture picture{size.width, size.height, {}};
    picture.pixels.resize(static_cast<size_t>(size.width) * size.height);
    std::vector<int> columns(static_cast<size_t>(size.width));
    for (int x = 0; x < size.width; ++x) {
        // The centre of target pixel x is (2x + 1) / 2, doubled here to stay whole. From 2 source
        // columns to 5, x = 1 gives 3 * 2 / 10 = 0 and x = 2 gives 5 * 2 / 10 = 1. As 2x + 1 is
        // below twice the target width, the index stays inside the source.
        columns[static_cast<size_t>(x)] =
            static_cast<int>((int64_t{x} * 2 + 1) * source.width / (int64_t{size.width} * 2));
    }
    for (int y = 0; y < size.height; ++y) {
        const int row =
            static_cast<int>((int64_t{y} * 2 + 1) * source.height / (int64_t{size.height} * 2));
        const uint32_t* in = source.pixels + static_cast<size_t>(row) * source.width;
        uint32_t* out = &picture.at(0, y);
        for (int x = 0; x < size.width; ++x) {
            out[x] = in[columns[static_cast<size_t>(x)]];
        }
    }
    return picture;
}

Picture scale_area(const uint32_t* source, int source_width, int source_height, PixelSize size) {
    const std::vector<Span> columns = area_spans(source_width, size.width);
    const std::vector<Span> rows = area_spans(source_height, size.height);
    Picture picture{size.width, size.height, {}};
    picture.pixels.resize(static_cast<size_t>(size.width) * size.height);
    // Rows first, into sums per source column; then the columns of each row.
    std::vector<uint64_t> red(static_cast<size_t>(source_width));
    std::vector<uint64_t> green(red.size());
    std::vector<uint64_t> blue(red.size());
    // The three sums are reused for every target row, so they must be zeroed before its source
    // rows are added.
    for (int y = 0; y < size.height; ++y) {
        std::fill(red.begin(), red.end(), 0);
        std::fill(green.begin(), green.end(), 0);
        std::fill(blue.begin(), blue.end(), 0);
        const Span& row = rows[static_cast<size_t>(y)];
        for (size_t i = 0; i < row.weights.size(); ++i) {
            const uint32_t* in = source + static_cast<size_t>(row.first + static_cast<int>(i)) *
                                              static_cast<size_t>(source_width);
            const uint64_t w = row.weights[i];
            for (size_t x = 0; x < red.size(); ++x) {
                red[x] += w * ((in[x] >> 16) & 0xFF);
                green[x] += w * ((in[x] >> 8) & 0xFF);
                blue[x] += w * (in[x] & 0xFF);
            }
        }
        for (int x = 0; x < size.width; ++x) {
            const Span& column = columns[static_cast<size_t>(x)];
            uint64_t r = 0;
            uint64_t g = 0;
            uint64_t b = 0;
            // The second weighting, across the columns, brings the scale to 65536 * 65536, which
            // the shift by 32 below removes.
            for (size_t i = 0; i < column.weights.size(); ++i) {
                const size_t s = static_cast<size_t>(column.first) + i;
                r += column.weights[i] * red[s];
                g += column.weights[i] * green[s];
                b += column.weights[i] * blue[s];
            }
            // Half of the final unit, so the shift rounds to the nearest. It also makes up for
            // weights rounded down: white shrunk 3 to 2 on both axes comes to about 254.99 and
            // still ends as 255.
            constexpr uint64_t HALF = uint64_t{1} << 31;
            picture.at(x, y) =
                static_cast<uint32_t>(std::min<uint64_t>((r + HALF) >> 32, 255) << 16 |
                                      std::min<uint64_t>((g + HALF) >> 32, 255) << 8 |
                                      std::min<uint64_t>((b + HALF) >> 32, 255));
        }
    }
    return picture;
}

Ratio display_aspect(bool square_pixels) {
    return square_pixels ? Ratio{8, 5} : Ratio{4, 3};
}

// A 320x200 picture filling 4:3 gives 4 * 200 : 3 * 320 = 800 : 960, in lowest terms 5 : 6, so
// each pixel is taller than it is wide.
Ratio sample_aspect(PixelSize size, Ratio display) {
    const int64_t num = int64_t{display.num} * size.height;
    const int64_t den = int64_t{display.den} * size.width;
    const int64_t divisor = std::gcd(num, den);
    return {static_cast<int>(num / divisor), static_cast<int>(den / divisor)};
}

// `source` must not point into the storage of `into`, which assign overwrites and may reallocate.
void copy_picture(const ScanOut& source, Picture& into) {
    into.width = source.width;
    into.height = source.height;
    into.pixels.assign(source.pixels,
                       source.pixels + static_cast<size_t>(source.width) * source.height);
}
