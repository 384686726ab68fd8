/*
 * Copies or widens rows of 32-bit pixels with SSE2 stores that bypass the cache; without SSE2,
 * copying is a plain memcpy and widening is declined. Streamed stores are weakly ordered, so
 * finish_streaming_copies comes after a batch of them, before another thread or process is told to
 * read the result. When widen_streaming returns false it has written nothing, and the caller must
 * widen the row itself.
 */
#include "host/window/streaming_copy.h"

#if defined(__SSE2__)
#include <emmintrin.h>

void copy_streaming(uint32_t* destination, const uint32_t* source, size_t words) {
    // A streaming store faults unless its address is a multiple of 16, so single words go first: 8
    // bytes past a boundary, two of them.
    while (words > 0 && reinterpret_cast<uintptr_t>(destination) % 16 != 0) {
        *destination++ = *source++;
        --words;
    }
    for (; words >= 4; words -= 4, destination += 4, source += 4) {
        _mm_stream_si128(reinterpret_cast<__m128i*>(destination),
                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(source)));
    }
    while (words > 0) {
        *destination++ = *source++;
        --words;
    }
}

namespace {
template <int Factor>
void widen_rows(uint32_t* const* rows, size_t row_count, const uint32_t* source, int width) {
    for (int x = 0; x < width; x += 4) {
        const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + x));
        __m128i wide[Factor];
        if constexpr (Factor == 2) {
            wide[0] = _mm_unpacklo_epi32(pixels, pixels);
            wide[1] = _mm_unpackhi_epi32(pixels, pixels);
        } else if constexpr (Factor == 3) {
            // _MM_SHUFFLE names the highest lane first, so pixels a b c d become aaab, bbcc, cddd
            // in memory.
            wide[0] = _mm_shuffle_epi32(pixels, _MM_SHUFFLE(1, 0, 0, 0));
            wide[1] = _mm_shuffle_epi32(pixels, _MM_SHUFFLE(2, 2, 1, 1));
            wide[2] = _mm_shuffle_epi32(pixels, _MM_SHUFFLE(3, 3, 3, 2));
        } else {
            wide[0] = _mm_shuffle_epi32(pixels, _MM_SHUFFLE(0, 0, 0, 0));
            wide[1] = _mm_shuffle_epi32(pixels, _MM_SHUFFLE(1, 1, 1, 1));
            wide[2] = _mm_shuffle_epi32(pixels, _MM_SHUFFLE(2, 2, 2, 2));
            wide[3] = _mm_shuffle_epi32(pixels, _MM_SHUFFLE(3, 3, 3, 3));
        }
        for (size_t row = 0; row < row_count; ++row) {
            __m128i* out = reinterpret_cast<__m128i*>(rows[row] + static_cast<size_t>(x) * Factor);
            for (int part = 0; part < Factor; ++part) {
                _mm_stream_si128(out + part, wide[part]);
            }
        }
    }
}
} // namespace

bool widen_streaming(uint32_t* const* rows, size_t row_count, const uint32_t* source, int width,
                     int factor) {
    // Four pixels are read at a time, so any other width would overrun both source and rows.
    if (factor < 2 || factor > 4 || width % 4 != 0) {
        return false;
    }
    for (size_t row = 0; row < row_count; ++row) {
        if (reinterpret_cast<uintptr_t>(rows[row]) % 16 != 0) {
            return false;
        }
    }
    switch (factor) {
    case 2:
        widen_rows<2>(rows, row_count, source, width);
        break;
    case 3:
        widen_rows<3>(rows, row_count, source, width);
        break;
    default:
        widen_rows<4>(rows, row_count, source, width);
        break;
    }
    return true;
}

void finish_streaming_copies() {
    // Orders the streamed stores before any store that follows.
    _mm_sfence();
}
#else
#include <cstring>

void copy_streaming(uint32_t* destination, const uint32_t* source, size_t words) {
    std::memcpy(destination, source, words * 4);
}

bool widen_streaming(uint32_t* const*, size_t, const uint32_t*, int, int) {
    return false;
}

void finish_streaming_copies() {}
#endif
