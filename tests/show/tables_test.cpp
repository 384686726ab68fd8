#include <algorithm>
#include <cstdint>

#include <gtest/gtest.h>

#include "scenes/random.h"
#include "scenes/tables.h"

namespace {

class Tables : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        build_plasma_field();
        build_colour_table();
    }
};

struct FieldPoint {
    int x;
    int y;
    int32_t value;
};

TEST_F(Tables, PlasmaFieldHoldsKnownHeights) {
    // (182, 153) lies about 0.000012 below 106 before truncation: the sharpest test of the
    // order and precision of the sum.
    const FieldPoint points[] = {
        {0, 0, 104}, {1, 0, 100}, {0, 1, 105}, {160, 100, 121}, {319, 199, 96}, {182, 153, 105},
    };
    for (const auto& point : points) {
        EXPECT_EQ(PlasmaField[point.y * 320 + point.x], point.value)
            << "x " << point.x << ", y " << point.y;
    }
    const auto [lowest, highest] = std::minmax_element(PlasmaField, PlasmaField + 320 * 200);
    EXPECT_EQ(*lowest, 34);
    EXPECT_EQ(*highest, 228);
}

// The flow reads the field's slopes from the table only where every one fits it.
TEST(FieldSlopes, HoldTheHeightsDifferencesOrSayTheyDoNotFit) {
    build_plasma_field();
    ASSERT_EQ(field_slopes_fit, 1);
    for (const int p : {320, 321, 639, 640, 32000, 320 * 200 - 1}) {
        EXPECT_EQ(FieldSlopes[p][0], PlasmaField[p] - PlasmaField[p - 1]) << p;
        EXPECT_EQ(FieldSlopes[p][1], PlasmaField[p] - PlasmaField[p - 320]) << p;
    }
    // One cell on a flat field: its slopes are the step, its right and lower neighbours' minus it.
    for (const int32_t step : {32767, 32768, -32769}) {
        SCOPED_TRACE(step);
        std::fill(PlasmaField, PlasmaField + 320 * 200, 0);
        PlasmaField[32000] = step;
        build_field_slopes();
        EXPECT_EQ(field_slopes_fit, step == 32767 ? 1 : 0);
    }
    build_plasma_field();
}

TEST_F(Tables, ColourTableHoldsKnownColours) {
    const struct {
        int index;
        uint32_t colour;
    } entries[] = {{0, 0x99D0B8}, {1, 0x99D0B8}, {100, 0x86C392}, {11999, 0x9C96B3}};
    for (const auto& entry : entries) {
        EXPECT_EQ(ColourTable[entry.index], entry.colour) << "entry " << entry.index;
    }
}

TEST_F(Tables, ColourChannelsStayInTheirBytes) {
    for (int i = 0; i < COLOUR_TABLE_SIZE; ++i) {
        const uint32_t colour = ColourTable[i];
        const uint32_t red = colour >> 16;
        const uint32_t green = (colour >> 8) & 0xFF;
        const uint32_t blue = colour & 0xFF;
        ASSERT_TRUE(red >= 104 && red <= 192) << "entry " << i;
        ASSERT_TRUE(green >= 108 && green <= 208) << "entry " << i;
        ASSERT_TRUE(blue >= 105 && blue <= 194) << "entry " << i;
    }
}

TEST(Random, FollowsTheFixedSequence) {
    const uint32_t saved = random_state;
    random_state = 1;
    EXPECT_EQ(random_int(), 16838);
    EXPECT_EQ(random_int(), 5758);
    // The state wraps modulo 2^32 and only bits 16 to 30 are returned.
    random_state = 0xFFFFFFFFu;
    EXPECT_EQ(random_int(),
              static_cast<int>(((0xFFFFFFFFu * 1103515245u + 12345u) >> 16) & 0x7FFF));
    random_state = saved;
}

} // namespace
