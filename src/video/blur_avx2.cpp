#include "video/blur_forms.h"

#if TRAILS_BLUR_AVX2
#include <immintrin.h>

bool processor_has_avx2() {
    return __builtin_cpu_supports("avx2");
}

// blur_sse2()'s blocks, two side by side in the register's halves (pixels 1, 2, 5, 6 and 3, 4, 7,
// 8 once unpacked): only the chain from x4 to x8 crosses them.
namespace {
__attribute__((target("avx2"))) __m256i load_eight(const uint32_t* pixels, int at) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pixels + at));
}

// Blocks from i while a whole block lies before `end`; with HAND_OUT each block first writes the
// row below it, as it was, to below[i - begin]. Returns the index after the last block. A block
// all of whose inputs are zero, after a zero pixel, blurs to zero: the black costs a test.
template <bool HAND_OUT>
__attribute__((target("avx2"))) int avx2_blur_blocks(uint32_t* pixels, int i, int end,
                                                     uint32_t left, uint32_t* below) {
    constexpr int BLOCK = 8;
    const int begin = i;
    const __m256i mask = _mm256_set1_epi32(static_cast<int>(BLUR_CHANNEL_MASK));
    const __m256i zero = _mm256_setzero_si256();
    const __m256i weights_12 =
        _mm256_setr_epi16(4, 4, 4, 4, 16, 16, 16, 16, 4, 4, 4, 4, 16, 16, 16, 16);
    const __m256i weights_34 =
        _mm256_setr_epi16(64, 64, 64, 64, 256, 256, 256, 256, 64, 64, 64, 64, 256, 256, 256, 256);
    constexpr short S2 = 1 << 14;
    constexpr short S4 = 1 << 12;
    constexpr short S6 = 1 << 10;
    constexpr short S8 = 1 << 8;
    const __m256i shifts_12 =
        _mm256_setr_epi16(S2, S2, S2, S2, S4, S4, S4, S4, S2, S2, S2, S2, S4, S4, S4, S4);
    const __m256i shifts_34 =
        _mm256_setr_epi16(S6, S6, S6, S6, S8, S8, S8, S8, S6, S6, S6, S6, S8, S8, S8, S8);
    __m256i carry = _mm256_broadcastq_epi64(
        _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(left)), _mm_setzero_si128()));

    const auto sums_at = [&](int at) __attribute__((target("avx2"))) {
        const __m256i under = load_eight(pixels, at + SCREEN_WIDTH);
        if constexpr (HAND_OUT) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(below + (at - begin)), under);
        }
        return _mm256_add_epi32(
            _mm256_add_epi32(_mm256_and_si256(load_eight(pixels, at - SCREEN_WIDTH), mask),
                             _mm256_and_si256(under, mask)),
            _mm256_and_si256(load_eight(pixels, at + 1), mask));
    };
    const auto blur_block = [&](__m256i sums, int at) __attribute__((target("avx2"))) {
        const __m256i a = _mm256_srli_epi32(sums, 2);
        __m256i t12 = _mm256_mullo_epi16(_mm256_unpacklo_epi8(a, zero), weights_12);
        __m256i t34 = _mm256_mullo_epi16(_mm256_unpackhi_epi8(a, zero), weights_34);
        t12 = _mm256_add_epi16(t12, _mm256_slli_si256(t12, 8));
        t34 = _mm256_add_epi16(_mm256_add_epi16(t34, _mm256_slli_si256(t34, 8)),
                               _mm256_shuffle_epi32(t12, 0xEE));
        const __m256i x4 =
            _mm256_srli_epi16(_mm256_add_epi16(carry, _mm256_permute4x64_epi64(t34, 0x55)), 8);
        const __m256i carries = _mm256_blend_epi32(carry, x4, 0xF0);
        carry = _mm256_srli_epi16(_mm256_add_epi16(x4, _mm256_permute4x64_epi64(t34, 0xFF)), 8);
        const __m256i x12 = _mm256_mulhi_epu16(_mm256_add_epi16(t12, carries), shifts_12);
        const __m256i x34 = _mm256_mulhi_epu16(_mm256_add_epi16(t34, carries), shifts_34);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(pixels + at), _mm256_packus_epi16(x12, x34));
    };
    // Four blocks share one test for zero inputs: in the show the black lies in long runs, and one
    // branch for four blocks is mispredicted less often than one a block.
    constexpr int GROUP = 4;
    for (; i + GROUP * BLOCK <= end; i += GROUP * BLOCK) {
        __m256i sums[GROUP];
        __m256i inputs = carry;
        for (int k = 0; k < GROUP; ++k) {
            sums[k] = sums_at(i + k * BLOCK);
            inputs = _mm256_or_si256(inputs, sums[k]);
        }
        if (_mm256_testz_si256(inputs, inputs)) {
            for (int k = 0; k < GROUP; ++k) {
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(pixels + i + k * BLOCK), zero);
            }
            continue;
        }
        for (int k = 0; k < GROUP; ++k) {
            blur_block(sums[k], i + k * BLOCK);
        }
    }
    for (; i + BLOCK <= end; i += BLOCK) {
        const __m256i sums = sums_at(i);
        const __m256i inputs = _mm256_or_si256(sums, carry);
        if (_mm256_testz_si256(inputs, inputs)) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(pixels + i), zero);
            continue;
        }
        blur_block(sums, i);
    }
    return i;
}
} // namespace

__attribute__((target("avx2"))) void blur_avx2(uint32_t* pixels) {
    clear_blur_border(pixels);
    uint32_t left = 0;
    int i = blur_up_to_block(pixels, 8, left);
    i = avx2_blur_blocks<false>(pixels, i, LAST_BLURRED + 1, left, nullptr);
    blur_after_blocks(pixels, i);
}

__attribute__((target("avx2"))) void blur_avx2_handing_out(uint32_t* pixels, int begin, int end,
                                                           uint32_t& left, uint32_t* below) {
    avx2_blur_blocks<true>(pixels, begin, end, left, below);
    left = pixels[end - 1];
}
#endif
