#pragma once
#include <cstdint>

constexpr int COLOUR_TABLE_SIZE = 12000;

extern int32_t PlasmaField[320 * 200];
extern uint32_t ColourTable[COLOUR_TABLE_SIZE];
// Each cell's height less its left and its upper neighbour's, from the second row on, as the
// flow reads them; made from PlasmaField by build_field_slopes(), and used only if every one
// fits (field_slopes_fit), otherwise the flow reads the heights.
extern int16_t FieldSlopes[320 * 200][2];
extern uint8_t field_slopes_fit;

// The field, then its slopes.
void build_plasma_field();
// After any change to PlasmaField.
void build_field_slopes();
void build_colour_table();
