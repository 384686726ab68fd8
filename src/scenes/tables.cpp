#include "scenes/tables.h"

#include <cmath>

#include "platform/program_storage.h"

int32_t PlasmaField[320 * 200];
uint32_t ColourTable[COLOUR_TABLE_SIZE];
int16_t FieldSlopes[320 * 200][2];
uint8_t field_slopes_fit = 0;
PROGRAM_STORAGE(PlasmaField, ColourTable, FieldSlopes, field_slopes_fit);

namespace {
// The nearest floats to 0.31415927 and 0.1, widened: the tables were first computed with these
// single-precision factors, and their values depend on it.
constexpr double K = static_cast<double>(0.31415927f);
constexpr double S = static_cast<double>(0.1f);
} // namespace

void build_plasma_field() {
    // Two terms depend on the row alone or on the row less the column: computed once for each
    // value, each added in its place in the sum.
    double of_row[200];
    for (int y = 0; y < 200; ++y) {
        of_row[y] = std::cos((static_cast<double>(y) - 30.1) * K * 0.186 + 0.347327);
    }
    double of_difference[200 + 320];
    for (int d = -319; d < 200; ++d) {
        of_difference[d + 319] = std::cos(static_cast<double>(d + 376) * K * 0.253 + 0.287);
    }
    for (int x = 0; x < 320; ++x) {
        // Two of the six terms depend on the column alone: computed once a column, each added in
        // its place in the sum.
        const double first_of_column = std::cos(static_cast<double>(x + 54) * K * 0.2314 + 0.63);
        const double last_of_column = std::sin(static_cast<double>(x + 21) * K * 0.27552 + 1.18);
        for (int y = 0; y < 200; ++y) {
            const double dx = x;
            const double dy = y;
            double sum = std::sin((1.2 * dy + 94.0 + dx) * K * 0.3462);
            sum += first_of_column;
            sum += of_difference[y - x + 319];
            sum += std::sin((dx + 74.234 - dy) * K * 0.1352 + 1.23724);
            sum += of_row[y];
            sum += last_of_column;
            PlasmaField[y * 320 + x] = static_cast<int32_t>(20.0 * sum + 128.0);
        }
    }
    build_field_slopes();
}

void build_field_slopes() {
    field_slopes_fit = 1;
    for (int p = 320; p < 320 * 200; ++p) {
        const int64_t left = int64_t{PlasmaField[p]} - PlasmaField[p - 1];
        const int64_t up = int64_t{PlasmaField[p]} - PlasmaField[p - 320];
        if (left < INT16_MIN || left > INT16_MAX || up < INT16_MIN || up > INT16_MAX) {
            field_slopes_fit = 0;
            return;
        }
        FieldSlopes[p][0] = static_cast<int16_t>(left);
        FieldSlopes[p][1] = static_cast<int16_t>(up);
    }
}

void build_colour_table() {
    for (int i = 0; i < COLOUR_TABLE_SIZE; ++i) {
        const double di = i;
        const auto red =
            static_cast<float>(std::cos(static_cast<double>(3 * i + 54) * K * 0.2314 * S + 0.63) +
                               std::sin((1.2 * di + 94.0) * K * 0.3462 * S) +
                               std::cos(static_cast<double>(i + 376) * K * 0.253 * S + 0.287));
        const auto green = static_cast<float>(
            std::sin((static_cast<double>(2 * i) + 74.234) * K * 0.1352 * S + 1.23724) +
            std::cos((di - 30.1) * K * 0.186 * S + 0.347327) +
            std::sin(static_cast<double>(i + 21) * K * 0.27552 * S + 1.18));
        const auto blue = static_cast<float>(std::cos((1.5 * di + 54.0) * K * 0.3114 * S + 0.63) +
                                             std::sin((0.6 * di + 94.0) * K * 0.6362 * S) +
                                             std::cos((di - 35.1) * K * 0.386 * S + 0.141327));
        const auto r = static_cast<int32_t>(static_cast<double>(red) * 15.0 + 148.0);
        const auto g = static_cast<int32_t>(static_cast<double>(green) * 17.0 + 158.0);
        const auto b = static_cast<int32_t>(static_cast<double>(blue) * 15.0 + 150.0);
        ColourTable[i] = static_cast<uint32_t>(r * 65536 + g * 256 + b);
    }
}
