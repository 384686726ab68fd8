#pragma once

#include <cstdint>
#include <string>

// A number in hexadecimal, at least `digits` long with leading zeros (as %0*X writes it, or
// %x with `upper` false), for fault messages without a printf.
inline std::string hex_digits(uint64_t value, int digits, bool upper = true) {
    const char* const symbols = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    std::string text;
    do {
        text.insert(text.begin(), symbols[value & 0xF]);
        value >>= 4;
    } while (value != 0 || static_cast<int>(text.size()) < digits);
    return text;
}
