#pragma once
#include <cstdint>
#include <optional>

// How colours reach the terminal: as 24-bit values, or as the nearest of the 240 colours of
// the 256-colour palette that every such terminal has alike (the 6x6x6 cube and the grey ramp;
// the first 16 are left out, as terminals give them colours of their own).
enum class TerminalColours { direct, palette };

// What a terminal can show by its TERM and COLORTERM (either may be null): direct colour when
// COLORTERM says truecolor or 24bit, or TERM is a -direct one; the palette otherwise; nothing
// for a dumb terminal (or none named), which cannot show pictures.
std::optional<TerminalColours> terminal_colours(const char* term, const char* colorterm);

// The palette entry (16 to 255) nearest to a 0x00RRGGBB colour, and the colour of an entry.
int palette_index(uint32_t colour);
uint32_t palette_colour(int index);
