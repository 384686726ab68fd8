#pragma once

// A picture size in pixels, as WIDTHxHEIGHT on the command line.
struct PixelSize {
    int width = 0;
    int height = 0;
};

// A ratio of two whole numbers in lowest terms.
struct Ratio {
    int num = 1;
    int den = 1;
};
