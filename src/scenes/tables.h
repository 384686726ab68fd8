#pragma once
#include <cstdint>

constexpr int COLOUR_TABLE_SIZE = 12000;

extern int32_t PlasmaField[320 * 200];
extern uint32_t ColourTable[COLOUR_TABLE_SIZE];

void build_plasma_field();
void build_colour_table();
