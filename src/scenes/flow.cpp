#include "scenes/flow.h"

#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>

#if defined(__wasm_simd128__)
#include <wasm_simd128.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/program_storage.h"
#include "scenes/particles.h"
#include "scenes/random.h"
#include "scenes/tables.h"
#include "video/frame_buffer.h"

float flow_angle = 0.0f;
int32_t flow_emit_index = 0;
float angle_scale = FLOW_ANGLE_SCALE;
PROGRAM_STORAGE(flow_angle, flow_emit_index, angle_scale);

namespace {
constexpr int BATCH = 15;
constexpr double SLOPE_SCALE = 0.001953125; // 1/512
// A particle is removed once it stands fewer than three pixels from an edge.
constexpr int MARGIN = 3;

void emit(float ex, float ey) {
    for (int k = flow_emit_index; k < flow_emit_index + BATCH; ++k) {
        const auto direction = static_cast<float>(random_int() * 2 * 3.14159265358979 / 32000.0);
        if (k < 0 || k >= PARTICLE_POOL_SIZE) {
            continue;
        }
        Particle& particle = ParticlePool[k];
        particle.x = ex;
        particle.y = ey;
        particle.vx = static_cast<float>(0.1 * std::sin(static_cast<double>(direction)));
        particle.vy = static_cast<float>(0.1 * std::cos(static_cast<double>(direction)));
    }
    flow_emit_index += BATCH;
    if (flow_emit_index >= particle_limit - 20) {
        flow_emit_index = 0;
    }
}

// Bounds on the floats' bits: for 0 < lower, lower <= v < upper is one unsigned compare, false
// for negatives and NaNs as the float compare is, and it leaves the float units to the arithmetic.
uint32_t bits_of(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

bool within(float value, float lower, float upper) {
    return bits_of(value) - bits_of(lower) < bits_of(upper) - bits_of(lower);
}

// x > 0: every positive pattern up to infinity's.
bool live(float x) {
    return bits_of(x) - 1 < bits_of(std::numeric_limits<float>::infinity());
}

// Records moved in this frame, in index order, with the cells they moved to (column and row, the
// position truncated): they are drawn in a second pass.
int32_t moved_records[PARTICLE_POOL_SIZE];
int32_t moved_cells[PARTICLE_POOL_SIZE][2];
PROGRAM_STORAGE(moved_records, moved_cells);

// Bounds on the truncated cell are those on the float (3 <= v < 317 is trunc(v) in 3..316); a NaN
// or a value beyond an int fails both (SSE2 gives INT32_MIN, the portable path clamps to -2).
bool cell_within(const int32_t* cell, int left, int right, int top, int bottom) {
    const uint32_t across = static_cast<uint32_t>(cell[0]) - static_cast<uint32_t>(left);
    const uint32_t down = static_cast<uint32_t>(cell[1]) - static_cast<uint32_t>(top);
    // Both coordinates in one test: & rather than &&, which would branch twice.
    return (across <= static_cast<uint32_t>(right - left)) &
           (down <= static_cast<uint32_t>(bottom - top));
}

#if defined(__wasm_simd128__)
constexpr float TWO_TO_23 = 8388608.0f;
// The vector constants are read from memory, through volatile: as constants, each particle's
// pass would build them anew from immediates.
alignas(16) const float TWO_TO_23_LANES[4] = {TWO_TO_23, TWO_TO_23, TWO_TO_23, TWO_TO_23};
alignas(16) const double SLOPE_SCALE_LANES[2] = {SLOPE_SCALE, SLOPE_SCALE};

v128_t lanes_at(const void* lanes) {
    return *static_cast<const volatile v128_t*>(lanes);
}

// Truncated lanes as integers, exact for a truncation in 0 to 2^23 - 1: 2^23 plus it is a float
// whose low bits are it. Any other lane (negative, larger, infinite, NaN) comes out below 0 or at
// 2^23 and above, outside every bound, as SSE2's INT32_MIN is; WebAssembly's saturating
// conversion takes several instructions a vector on x86.
v128_t truncated(v128_t lanes) {
    const v128_t two_to_23 = lanes_at(TWO_TO_23_LANES);
    return wasm_i32x4_sub(wasm_f32x4_add(wasm_f32x4_trunc(lanes), two_to_23), two_to_23);
}

// The differences here and at the left and the upper neighbour, as the SSE2 form's.
template <bool FROM_TABLE> v128_t slopes_at(int p) {
    if constexpr (FROM_TABLE) {
        const v128_t words = wasm_v128_load32_zero(FieldSlopes[p]);
        return wasm_f64x2_convert_low_i32x4(wasm_i32x4_extend_low_i16x8(words));
    } else {
        const v128_t here = wasm_f64x2_splat(PlasmaField[p]);
        return wasm_f64x2_sub(here,
                              wasm_f64x2_make(PlasmaField[p - 1], PlasmaField[p - SCREEN_WIDTH]));
    }
}

// The SSE2 form below in WebAssembly's vectors.
template <bool FROM_TABLE> void move_record(Particle& particle, int32_t* cell_to) {
    const v128_t record = wasm_v128_load(&particle.x);
    const v128_t cell = truncated(record); // x and y stand inside the field
    const int p =
        wasm_i32x4_extract_lane(cell, 1) * SCREEN_WIDTH + wasm_i32x4_extract_lane(cell, 0);
    const v128_t speeds =
        wasm_f64x2_add(wasm_f64x2_promote_low_f32x4(wasm_i64x2_shuffle(record, record, 1, 1)),
                       wasm_f64x2_mul(slopes_at<FROM_TABLE>(p), lanes_at(SLOPE_SCALE_LANES)));
    const v128_t velocity = wasm_f32x4_demote_f64x2_zero(speeds);
    const v128_t position = wasm_f32x4_add(record, velocity);
    wasm_v128_store(&particle.x, wasm_i64x2_shuffle(position, velocity, 0, 2));
    wasm_v128_store64_lane(cell_to, truncated(position), 0);
}
#elif defined(__SSE2__)
// The differences of the heights here and at the left and the upper neighbour. Heights are
// subtracted in double: exact for any two 32-bit heights, where an integer difference of a much
// steeper field could overflow. The table has the same differences where they fit.
template <bool FROM_TABLE> __m128d slopes_at(int p) {
    if constexpr (FROM_TABLE) {
        int32_t pair;
        std::memcpy(&pair, FieldSlopes[p], sizeof pair);
        const __m128i words = _mm_cvtsi32_si128(pair);
        return _mm_cvtepi32_pd(_mm_srai_epi32(_mm_unpacklo_epi16(words, words), 16));
    } else {
        const __m128d here = _mm_set1_pd(PlasmaField[p]);
        const __m128d neighbours =
            _mm_cvtepi32_pd(_mm_unpacklo_epi32(_mm_cvtsi32_si128(PlasmaField[p - 1]),
                                               _mm_cvtsi32_si128(PlasmaField[p - SCREEN_WIDTH])));
        return _mm_sub_pd(here, neighbours);
    }
}

// The record as one vector of x, y, vx, vy: each lane gets the operations a single value would,
// with the same results, and one instruction serves both coordinates.
template <bool FROM_TABLE> void move_record(Particle& particle, int32_t* cell_to) {
    const __m128 record = _mm_loadu_ps(&particle.x);
    const __m128i cell = _mm_cvttps_epi32(record);
    const int p =
        _mm_cvtsi128_si32(_mm_shuffle_epi32(cell, 1)) * SCREEN_WIDTH + _mm_cvtsi128_si32(cell);
    const __m128d speeds =
        _mm_add_pd(_mm_cvtps_pd(_mm_movehl_ps(record, record)),
                   _mm_mul_pd(slopes_at<FROM_TABLE>(p), _mm_set1_pd(SLOPE_SCALE)));
    const __m128 velocity = _mm_cvtpd_ps(speeds);
    // x + vx in double, rounded to float, is the float sum x + vx: double has more than twice the
    // bits of float and two more, so the first rounding never changes the second.
    const __m128 position = _mm_add_ps(record, velocity);
    _mm_storeu_ps(&particle.x, _mm_movelh_ps(position, velocity));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(cell_to), _mm_cvttps_epi32(position));
}
#else
typedef float Float4 __attribute__((vector_size(16)));
typedef double Double2 __attribute__((vector_size(16)));
typedef double Double4 __attribute__((vector_size(32)));
typedef int32_t Int4 __attribute__((vector_size(16)));

// The same lane by lane, in the compiler's vectors.
template <bool FROM_TABLE> void move_record(Particle& particle, int32_t* cell_to) {
    Float4 record; // x, y, vx, vy
    std::memcpy(&record, &particle, sizeof record);
    const Float4 position = __builtin_shufflevector(record, record, 0, 1, 0, 1);
    const Float4 velocity = __builtin_shufflevector(record, record, 2, 3, 2, 3);
    const Int4 cell = __builtin_convertvector(position, Int4);
    const int p = cell[1] * SCREEN_WIDTH + cell[0];
    Double2 slopes;
    if constexpr (FROM_TABLE) {
        slopes =
            Double2{static_cast<double>(FieldSlopes[p][0]), static_cast<double>(FieldSlopes[p][1])};
    } else {
        const auto here = static_cast<double>(PlasmaField[p]);
        slopes = Double2{here, here} - Double2{static_cast<double>(PlasmaField[p - 1]),
                                               static_cast<double>(PlasmaField[p - SCREEN_WIDTH])};
    }
    const Double4 wide = __builtin_convertvector(velocity, Double4);
    const Double2 speeds = __builtin_shufflevector(wide, wide, 0, 1) + slopes * SLOPE_SCALE;
    const Float4 new_velocity =
        __builtin_convertvector(__builtin_shufflevector(speeds, speeds, 0, 1, 0, 1), Float4);
    const Float4 new_position = position + new_velocity;
    const Float4 moved = __builtin_shufflevector(new_position, new_velocity, 0, 1, 4, 5);
    std::memcpy(&particle, &moved, sizeof moved);
    const Float4 above = new_position > -2.0f ? new_position : -2.0f;
    const Int4 to = __builtin_convertvector(above < 400.0f ? above : 400.0f, Int4);
    cell_to[0] = to[0];
    cell_to[1] = to[1];
}
#endif

// Returns false when the particle had to be removed before it could move.
template <bool FROM_TABLE> bool move(int k, int32_t* cell_to) {
    Particle& particle = ParticlePool[k];
    // The slope needs the left and upper neighbours of the pixel inside the field: rows 1 to 199
    // have them. A particle standing anywhere else can only have been placed there from outside;
    // it is removed. (Its x is above 0, so x < 320 is 0 < x < 320.)
    const bool x_within = bits_of(particle.x) < bits_of(SCREEN_WIDTH);
    const bool y_within = within(particle.y, 1.0f, SCREEN_HEIGHT);
    if (!(x_within & y_within)) {
        particle.x = 0.0f;
        return false;
    }
    move_record<FROM_TABLE>(particle, cell_to);
    return true;
}

// Every live record moved, in index order; returns how many moved.
template <bool FROM_TABLE> int move_all(int end) {
    int moved = 0;
    for (int k = 0; k < end; ++k) {
        if (live(ParticlePool[k].x) && move<FROM_TABLE>(k, moved_cells[moved])) {
            moved_records[moved] = k;
            ++moved;
        }
    }
    return moved;
}

void draw(int k, const int32_t* cell) {
    // Inside the area, columns and rows 3 to 316 and 3 to 196, the particle lives on.
    if (cell_within(cell, MARGIN, SCREEN_WIDTH - MARGIN - 1, MARGIN, SCREEN_HEIGHT - MARGIN - 1)) {
        FrameBuffer[cell[1] * SCREEN_WIDTH + cell[0]] = ColourTable[k];
        return;
    }
    // It has left the area: drawn once where it stands, then dead. The real field never moves a
    // particle a whole pixel in a frame, so it is always still on the screen; after a jump over
    // a steeper field it may not be, and is not drawn.
    if (cell_within(cell, 0, SCREEN_WIDTH - 1, 0, SCREEN_HEIGHT - 1)) {
        FrameBuffer[cell[1] * SCREEN_WIDTH + cell[0]] = ColourTable[k];
    }
    ParticlePool[k].x = 0.0f;
}
} // namespace

void flow_step() {
    const double t = static_cast<double>(flow_angle) * angle_scale;
    const auto ex = static_cast<float>((std::sin(2.1235 * t) + std::cos(1.523 * t)) * 70.0 + 160.0);
    const auto ey = static_cast<float>((std::sin(3.24 * t) + std::cos(t)) * 40.0 + 100.0);
    flow_angle = static_cast<float>(static_cast<double>(flow_angle) + 0.03);

    emit(ex, ey);

    int end = particle_limit - 10;
    if (end > PARTICLE_POOL_SIZE) {
        end = PARTICLE_POOL_SIZE;
    }
    // Every move, then every drawing: a move touches only its own record and never FrameBuffer,
    // so the result is that of one loop, and the shorter loops keep more particles in flight.
    const int moved = field_slopes_fit ? move_all<true>(end) : move_all<false>(end);
    for (int i = 0; i < moved; ++i) {
        draw(moved_records[i], moved_cells[i]);
    }
}
