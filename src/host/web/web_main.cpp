// The page's entry point: its script calls trails_play once for each play of the show.
#include <emscripten/emscripten.h>

#include "host/web/page_play.h"

extern "C" {
// `key_at_retrace` and `seek` below 0 mean none (`seek_name` is the address's name for it);
// `passes` 0 is for ever. Returns the exit status.
EMSCRIPTEN_KEEPALIVE int trails_play(const char* card, int key_at_start, double key_at_retrace,
                                     int virtual_clock, double passes, double seek,
                                     const char* seek_name, int start_paused, double speed, int crt,
                                     int square_pixels, int hashes) {
    PagePlaySettings settings;
    settings.card = card;
    settings.key_at_start = key_at_start != 0;
    if (key_at_retrace >= 0) {
        settings.key_at_retrace = static_cast<int64_t>(key_at_retrace);
    }
    settings.virtual_clock = virtual_clock != 0;
    settings.passes = static_cast<int64_t>(passes);
    if (seek >= 0) {
        settings.seek = static_cast<int64_t>(seek);
    }
    settings.seek_name = seek_name;
    settings.start_paused = start_paused != 0;
    settings.speed = speed;
    settings.crt = crt != 0;
    settings.square_pixels = square_pixels != 0;
    settings.hashes = hashes != 0;
    return play_in_page(settings);
}
}
