#include "host/window/streaming_copy.h"

#if defined(__SSE2__)
#include <emmintrin.h>

void copy_streaming(uint32_t* destination, const uint32_t* source, size_t words) {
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

void finish_streaming_copies() {
    _mm_sfence();
}
#else
#include <cstring>

void copy_streaming(uint32_t* destination, const uint32_t* source, size_t words) {
    std::memcpy(destination, source, words * 4);
}

void finish_streaming_copies() {}
#endif
