/*
 * Copies a scan-out without its all-zero runs, then works out from that copy the hash the whole
 * picture would have had. `keep_picture` comes first: it packs the words, sets a bit per kept run
 * and notes whether a top byte was seen. The hash functions walk those bits in the same order,
 * reading packed words where a bit is set and multiplying once where it is clear. The quick chains
 * leave top bytes out, so a picture that has one is hashed again in full. No lock is taken here: a
 * kept picture must not be refilled while it is being hashed.
 */
#include "host/hashing/kept_picture.h"

#include <cstring>

#include "host/hashing/fnv1a.h"

#if defined(__wasm_simd128__)
#include <wasm_simd128.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {
// A run of zero words is 64 zero bytes: 64 multiplies by the prime, in one.
constexpr uint64_t PRIME_FOR_A_BLACK_RUN = fnv1a::prime_to_the(4 * WORDS_PER_RUN);

size_t whole_runs(size_t words) {
    return words / WORDS_PER_RUN;
}

// The shift binds tighter than the `&`, so the run's bit is brought down before it is masked: run
// 70 is bit 6 of element 1. `run` must be below the number of whole runs, since the index is not
// checked.
bool run_kept(const KeptPicture& picture, size_t run) {
    return (picture.kept_runs[run / 64] >> (run % 64) & 1) != 0;
}

// One picture's hash as it goes, as if no word had a top byte. Whether one has is found while
// the picture is kept: here it would take a register of each chain.
struct Chain {
    // Points into the picture's own vector, so the picture must outlive the chain and not grow
    // meanwhile.
    explicit Chain(const KeptPicture& picture) : next(picture.kept.data()) {}
    uint64_t hash = fnv1a::OFFSET_BASIS;
    const uint32_t* next;

    void take(size_t words) {
        for (size_t i = 0; i < words; ++i) {
            hash = fnv1a::hash_word_without_top_byte(hash, next[i]);
        }
        next += words;
    }
    // FNV-1a xors a byte in and multiplies. A zero byte leaves the xor without effect, so only the
    // multiplications remain and they fold into one. `next` stays put for a black run, which has
    // no words in the copy.
    void take_run(bool kept) {
        if (kept) {
            take(WORDS_PER_RUN);
        } else {
            hash *= PRIME_FOR_A_BLACK_RUN;
        }
    }
};

// Starts over from the offset basis and the first kept word, since a chain's hash is of no use
// once a top byte counts. The black runs keep their shortcut: their top bytes are zero too.
uint64_t hash_in_full(const KeptPicture& picture) {
    uint64_t hash = fnv1a::OFFSET_BASIS;
    const uint32_t* next = picture.kept.data();
    const size_t runs = whole_runs(picture.words);
    for (size_t run = 0; run < runs; ++run) {
        if (!run_kept(picture, run)) {
            hash *= PRIME_FOR_A_BLACK_RUN;
            continue;
        }
        for (size_t i = 0; i < WORDS_PER_RUN; ++i) {
            hash = fnv1a::hash_word(hash, *next++);
        }
    }
    // The last words are in the copy even when they are zero and have no bit. A picture of 100
    // words has 6 whole runs, and words 96 to 99 are taken here.
    for (size_t i = runs * WORDS_PER_RUN; i < picture.words; ++i) {
        hash = fnv1a::hash_word(hash, *next++);
    }
    return hash;
}

uint64_t finished(const Chain& chain, const KeptPicture& picture) {
    return picture.top_bytes ? hash_in_full(picture) : chain.hash;
}

// Four independent chains so that their multiplications overlap, each in a variable of its own
// (an array would live in memory); a black run beside a kept one goes through it as zero words.
void hash_four_side_by_side(const KeptPicture* const* pictures, uint64_t* hashes) {
    static const uint32_t BLACK_RUN[WORDS_PER_RUN] = {};
    const KeptPicture& p0 = *pictures[0];
    const KeptPicture& p1 = *pictures[1];
    const KeptPicture& p2 = *pictures[2];
    const KeptPicture& p3 = *pictures[3];
    Chain c0(p0), c1(p1), c2(p2), c3(p3);
    // The first picture's size stands for all four, so they must have equal `words`;
    // `kept_picture_hashes` compares them before it calls.
    const size_t runs = whole_runs(p0.words);
    for (size_t run = 0; run < runs; ++run) {
        const bool k0 = run_kept(p0, run), k1 = run_kept(p1, run);
        const bool k2 = run_kept(p2, run), k3 = run_kept(p3, run);
        // Only when all four are black does the single multiplication pay: one kept run already
        // needs the word loop, and the others go along in it.
        if (!(k0 || k1 || k2 || k3)) {
            c0.take_run(false);
            c1.take_run(false);
            c2.take_run(false);
            c3.take_run(false);
            continue;
        }
        const uint32_t* w0 = k0 ? c0.next : BLACK_RUN;
        const uint32_t* w1 = k1 ? c1.next : BLACK_RUN;
        const uint32_t* w2 = k2 ? c2.next : BLACK_RUN;
        const uint32_t* w3 = k3 ? c3.next : BLACK_RUN;
        for (size_t i = 0; i < WORDS_PER_RUN; ++i) {
            c0.hash = fnv1a::hash_word_without_top_byte(c0.hash, w0[i]);
            c1.hash = fnv1a::hash_word_without_top_byte(c1.hash, w1[i]);
            c2.hash = fnv1a::hash_word_without_top_byte(c2.hash, w2[i]);
            c3.hash = fnv1a::hash_word_without_top_byte(c3.hash, w3[i]);
        }
        // A chain that was fed from BLACK_RUN has used nothing of its copy, so its pointer must
        // not move, or its later runs would be read from the wrong place.
        c0.next += k0 ? WORDS_PER_RUN : 0;
        c1.next += k1 ? WORDS_PER_RUN : 0;
        c2.next += k2 ? WORDS_PER_RUN : 0;
        c3.next += k3 ? WORDS_PER_RUN : 0;
    }
    const size_t last_words = p0.words - runs * WORDS_PER_RUN;
    c0.take(last_words);
    c1.take(last_words);
    c2.take(last_words);
    c3.take(last_words);
    hashes[0] = finished(c0, p0);
    hashes[1] = finished(c1, p1);
    hashes[2] = finished(c2, p2);
    hashes[3] = finished(c3, p3);
}

// A worker on another processor reads the copy once: stores that bypass the caches leave the
// show's own data in this processor's caches.
uint32_t* keep_runs(const uint32_t* from, size_t runs, uint32_t* to,
                    std::vector<uint64_t>& kept_runs, uint32_t& seen) {
#if defined(__wasm_simd128__)
    v128_t all = wasm_i32x4_splat(0);
    for (size_t run = 0; run < runs; ++run, from += WORDS_PER_RUN) {
        const v128_t a = wasm_v128_load(from);
        const v128_t b = wasm_v128_load(from + 4);
        const v128_t c = wasm_v128_load(from + 8);
        const v128_t d = wasm_v128_load(from + 12);
        const v128_t any = wasm_v128_or(wasm_v128_or(a, b), wasm_v128_or(c, d));
        all = wasm_v128_or(all, any);
        // Skipping leaves `to` where it is and the run's bit clear, which is what packs the kept
        // runs without gaps.
        if (!wasm_v128_any_true(any)) {
            continue;
        }
        wasm_v128_store(to, a);
        wasm_v128_store(to + 4, b);
        wasm_v128_store(to + 8, c);
        wasm_v128_store(to + 12, d);
        to += WORDS_PER_RUN;
        kept_runs[run / 64] |= uint64_t{1} << (run % 64);
    }
    seen |=
        static_cast<uint32_t>(wasm_i32x4_extract_lane(all, 0) | wasm_i32x4_extract_lane(all, 1) |
                              wasm_i32x4_extract_lane(all, 2) | wasm_i32x4_extract_lane(all, 3));
#elif defined(__SSE2__)
    // Streaming stores need a 16-byte aligned target. One check does for the whole copy, as `to`
    // moves on by 64 bytes a run.
    const bool aligned = reinterpret_cast<uintptr_t>(to) % 16 == 0;
    __m128i all = _mm_setzero_si128();
    for (size_t run = 0; run < runs; ++run, from += WORDS_PER_RUN) {
        const auto* source = reinterpret_cast<const __m128i*>(from);
        const __m128i a = _mm_loadu_si128(source);
        const __m128i b = _mm_loadu_si128(source + 1);
        const __m128i c = _mm_loadu_si128(source + 2);
        const __m128i d = _mm_loadu_si128(source + 3);
        const __m128i any = _mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(c, d));
        all = _mm_or_si128(all, any);
        // Each 32-bit lane that is zero compares as all ones, so the mask has its 16 bits set only
        // when the run's 16 words are all zero.
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(any, _mm_setzero_si128())) == 0xFFFF) {
            continue;
        }
        auto* target = reinterpret_cast<__m128i*>(to);
        if (aligned) {
            _mm_stream_si128(target, a);
            _mm_stream_si128(target + 1, b);
            _mm_stream_si128(target + 2, c);
            _mm_stream_si128(target + 3, d);
        } else {
            _mm_storeu_si128(target, a);
            _mm_storeu_si128(target + 1, b);
            _mm_storeu_si128(target + 2, c);
            _mm_storeu_si128(target + 3, d);
        }
        to += WORDS_PER_RUN;
        kept_runs[run / 64] |= uint64_t{1} << (run % 64);
    }
    // Streaming stores are weakly ordered. The fence puts them before any later store that tells
    // another thread the copy is there.
    _mm_sfence();
    // Folds four lanes into the lowest: 0x4E swaps the 64-bit halves, 0xB1 the neighbours within
    // each half.
    all = _mm_or_si128(all, _mm_shuffle_epi32(all, 0x4E));
    all = _mm_or_si128(all, _mm_shuffle_epi32(all, 0xB1));
    seen |= static_cast<uint32_t>(_mm_cvtsi128_si32(all));
#else
    for (size_t run = 0; run < runs; ++run, from += WORDS_PER_RUN) {
        uint32_t any = 0;
        for (size_t i = 0; i < WORDS_PER_RUN; ++i) {
            any |= from[i];
        }
        seen |= any;
        if (any == 0) {
            continue;
        }
        std::memcpy(to, from, WORDS_PER_RUN * sizeof(uint32_t));
        to += WORDS_PER_RUN;
        kept_runs[run / 64] |= uint64_t{1} << (run % 64);
    }
#endif
    return to;
}
} // namespace

void keep_picture(const ScanOut& picture, KeptPicture& kept) {
    const size_t words = static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height);
    const size_t runs = whole_runs(words);
    kept.index = picture.index;
    kept.words = words;
    // Room for every word, as if no run were black, so `keep_runs` need not check its target. The
    // vector never shrinks here: `words`, not its size, tells how much belongs to the picture.
    if (kept.kept.size() < words) {
        kept.kept.resize(words);
    }
    // Clears the bits of the picture kept before, as `keep_runs` only sets them. The count rounds
    // up: 100 runs need 2 elements.
    kept.kept_runs.assign((runs + 63) / 64, 0);
    uint32_t seen = 0;
    uint32_t* after_runs = keep_runs(picture.pixels, runs, kept.kept.data(), kept.kept_runs, seen);
    // `keep_runs` saw whole runs only; a top byte in the last words must count as well.
    for (size_t i = runs * WORDS_PER_RUN; i < words; ++i) {
        seen |= picture.pixels[i];
    }
    // Directly behind the last kept run, where a hash's read pointer stands once it is through the
    // runs.
    std::memcpy(after_runs, picture.pixels + runs * WORDS_PER_RUN,
                (words - runs * WORDS_PER_RUN) * sizeof(uint32_t));
    kept.top_bytes = seen >> 24 != 0;
}

uint64_t kept_picture_hash(const KeptPicture& picture) {
    Chain chain(picture);
    const size_t runs = whole_runs(picture.words);
    for (size_t run = 0; run < runs; ++run) {
        chain.take_run(run_kept(picture, run));
    }
    chain.take(picture.words - runs * WORDS_PER_RUN);
    return finished(chain, picture);
}

// Six pictures of one size go as four together and two singly. Where the sizes differ only the
// first is hashed alone, and the next group of four is tried one picture further on. A count of
// zero writes nothing.
void kept_picture_hashes(const KeptPicture* const* pictures, int count, uint64_t* hashes) {
    for (int first = 0; first < count;) {
        const size_t words = pictures[first]->words;
        if (first + 4 <= count && pictures[first + 1]->words == words &&
            pictures[first + 2]->words == words && pictures[first + 3]->words == words) {
            hash_four_side_by_side(pictures + first, hashes + first);
            first += 4;
        } else {
            hashes[first] = kept_picture_hash(*pictures[first]);
            first += 1;
        }
    }
}
