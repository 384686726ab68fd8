/*
 * Redraws one line of standard error in place: a carriage return, the text cut to width, then an
 * erase to the end of the line. shown_ remembers whether there is a line to take away.
 */
#include "host/console/status_line.h"

#include <cstdio>
#include <unistd.h>

std::string fit_to_width(const std::string& text, int columns) {
    int shown = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        // UTF-8 continuation bytes (top bits 10) are not counted, so the bytes C3 A9 count once,
        // at C3. The cut comes before a first byte and never splits a character.
        const bool starts_character = (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
        if (starts_character && ++shown > columns) {
            return text.substr(0, i);
        }
    }
    return text;
}

StatusLine::StatusLine() : on_terminal_(::isatty(STDERR_FILENO) != 0) {}

void StatusLine::show(const std::string& text) {
    if (!on_terminal_) {
        return;
    }
    // The last column is left free: a character there would make some terminals wrap.
    const std::string line = fit_to_width(text, terminal_columns() - 1);
    std::fprintf(stderr, "\r%s\033[K", line.c_str());
    std::fflush(stderr);
    shown_ = true;
}

void StatusLine::clear() {
    if (shown_) {
        std::fprintf(stderr, "\r\033[K");
        std::fflush(stderr);
        shown_ = false;
    }
}

void StatusLine::keep() {
    if (shown_) {
        std::fprintf(stderr, "\n");
        std::fflush(stderr);
        shown_ = false;
    }
}
