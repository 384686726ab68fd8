#include "video/blur_forms.h"

#if TRAILS_BLUR_SSE2
#include <emmintrin.h>

namespace {
// Blocks of four: x[j] = floor((x0 + T[j]) / 4^j) exactly, so only a block's last pixel waits for
// the one before; every value fits a 16-bit lane (docs/performance.md, the blur). Blocks run from
// i while a whole one lies before `end`; with HAND_OUT each first writes the row below it, as it
// was, to below[i - begin]. Returns the index after the last block.
template <bool HAND_OUT>
int sse2_blur_blocks(uint32_t* pixels, int i, int end, uint32_t left, uint32_t* below) {
    constexpr int BLOCK = 4;
    const int begin = i;
    const __m128i mask = _mm_set1_epi32(static_cast<int>(BLUR_CHANNEL_MASK));
    const __m128i zero = _mm_setzero_si128();
    const __m128i weights_12 = _mm_setr_epi16(4, 4, 4, 4, 16, 16, 16, 16);
    const __m128i weights_34 = _mm_setr_epi16(64, 64, 64, 64, 256, 256, 256, 256);
    const __m128i shifts_12 =
        _mm_setr_epi16(1 << 14, 1 << 14, 1 << 14, 1 << 14, 1 << 12, 1 << 12, 1 << 12, 1 << 12);
    const __m128i shifts_34 =
        _mm_setr_epi16(1 << 10, 1 << 10, 1 << 10, 1 << 10, 1 << 8, 1 << 8, 1 << 8, 1 << 8);
    // x0 of the next block in both pixels' lanes.
    __m128i carry = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(left)), zero);
    carry = _mm_unpacklo_epi64(carry, carry);

    const auto load = [pixels](int at) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels + at));
    };
    const auto sums_at = [&](int at) {
        const __m128i under = load(at + SCREEN_WIDTH);
        if constexpr (HAND_OUT) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(below + (at - begin)), under);
        }
        return _mm_add_epi32(
            _mm_add_epi32(_mm_and_si128(load(at - SCREEN_WIDTH), mask), _mm_and_si128(under, mask)),
            _mm_and_si128(load(at + 1), mask));
    };
    const auto blur_block = [&](__m128i sums, int at) {
        const __m128i a = _mm_srli_epi32(sums, 2);
        // T for pixels 1, 2 and 3, 4: the weighted terms, then their running sums.
        __m128i t12 = _mm_mullo_epi16(_mm_unpacklo_epi8(a, zero), weights_12);
        __m128i t34 = _mm_mullo_epi16(_mm_unpackhi_epi8(a, zero), weights_34);
        t12 = _mm_add_epi16(t12, _mm_slli_si128(t12, 8));
        t34 =
            _mm_add_epi16(_mm_add_epi16(t34, _mm_slli_si128(t34, 8)), _mm_shuffle_epi32(t12, 0xEE));
        const __m128i next = _mm_srli_epi16(_mm_add_epi16(carry, _mm_shuffle_epi32(t34, 0xEE)), 8);
        const __m128i x12 = _mm_mulhi_epu16(_mm_add_epi16(t12, carry), shifts_12);
        const __m128i x34 = _mm_mulhi_epu16(_mm_add_epi16(t34, carry), shifts_34);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(pixels + at), _mm_packus_epi16(x12, x34));
        carry = next;
    };
    const auto all_zero = [&](__m128i inputs) {
        return _mm_movemask_epi8(_mm_cmpeq_epi32(inputs, zero)) == 0xFFFF;
    };
    // Four blocks share one test for zero inputs, as in the AVX2 form.
    constexpr int GROUP = 4;
    for (; i + GROUP * BLOCK <= end; i += GROUP * BLOCK) {
        __m128i sums[GROUP];
        __m128i inputs = carry;
        for (int k = 0; k < GROUP; ++k) {
            sums[k] = sums_at(i + k * BLOCK);
            inputs = _mm_or_si128(inputs, sums[k]);
        }
        if (all_zero(inputs)) {
            for (int k = 0; k < GROUP; ++k) {
                _mm_storeu_si128(reinterpret_cast<__m128i*>(pixels + i + k * BLOCK), zero);
            }
            continue;
        }
        for (int k = 0; k < GROUP; ++k) {
            blur_block(sums[k], i + k * BLOCK);
        }
    }
    for (; i + BLOCK <= end; i += BLOCK) {
        const __m128i sums = sums_at(i);
        if (all_zero(_mm_or_si128(sums, carry))) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(pixels + i), zero);
            continue;
        }
        blur_block(sums, i);
    }
    return i;
}
} // namespace

void blur_sse2(uint32_t* pixels) {
    clear_blur_border(pixels);
    uint32_t left = 0;
    int i = blur_up_to_block(pixels, 4, left);
    i = sse2_blur_blocks<false>(pixels, i, LAST_BLURRED + 1, left, nullptr);
    blur_after_blocks(pixels, i);
}

void blur_sse2_handing_out(uint32_t* pixels, int begin, int end, uint32_t& left, uint32_t* below) {
    sse2_blur_blocks<true>(pixels, begin, end, left, below);
    left = pixels[end - 1];
}
#endif
