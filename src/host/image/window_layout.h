#pragma once
#include "host/image/picture.h"

// Where the picture goes inside a window or a terminal, in its pixels.
struct Placement {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// The largest rectangle of `aspect` that fits `area`, centred. With `whole_multiples`, every
// card pixel becomes a block of a x b screen pixels instead: the tallest block that fits, with
// the width closest to the shape `aspect` asks for (a = b for square pixels); when not even one
// card pixel per screen pixel fits, the plain fit is used.
Placement place_picture(PixelSize area, PixelSize picture, Ratio aspect, bool whole_multiples);
