#pragma once
#include <cstdint>

#include "host/image/picture.h"
#include "host/image/pixel_size.h"
#include "host/input/keys.h"

// What the page's script offers the program: its monotonic clock, a way to hand control back to
// the browser until a moment or for one turn of its event loop, the canvas, the downloads, and
// the keys. While the program waits here the browser draws, takes input and runs its timers.

// The show's time in milliseconds: the page's monotonic clock less the time it was hidden.
double page_show_time_ms();
// The page's monotonic clock in milliseconds (performance.now()).
double page_monotonic_ms();
// Suspends until the show's time has reached `ms` (the page keeps it from moving while hidden).
void page_wait_until_ms(double ms);
// Suspends for one turn of the browser's event loop.
void page_yield();
// Suspends until a key comes or a little while has passed: for a show that stands paused.
void page_idle();
// Suspends until the browser has drawn the picture it was last given.
void page_wait_for_frame();

// Scan-out `index` reached the host: the page counts it, and keeps its hash, when it was hashed,
// for frameHashes() with the time the hash took, so that measurements can tell the show's own
// work from it.
void page_scan_out(int64_t index, uint64_t hash, double hash_ms);
void page_scan_out_unhashed(int64_t index);

// The picture of scan-out `index` the page is to draw on its next animation frame, in the
// canvas's bytes (R, G, B, A: 0xAABBGGRR words), copied at once. `display` is
// the size in device pixels that it must be shown at (one device pixel per picture pixel), or
// 0 x 0 for the page's own fit.
void page_show(int64_t index, const uint32_t* pixels, int width, int height, PixelSize display);
// Where the watcher's controls stand, for the page's own: paused or not, the speed.
void page_playback(bool paused, double speed);
// The show's scenes for the scrub bar: their names and first scan-outs, and a pass's length.
void page_scenes(const char* const* names, const double* first_scan_outs, int count,
                 double scan_outs);
// The area the page can show a picture in, in device pixels.
PixelSize page_view_area();

// Offers `picture`, scan-out `index`, as a PNG download named after it; `pixel_aspect` (width :
// height of one pixel) is marked in the file as natively.
void page_save_picture(int64_t index, const Picture& picture, Ratio pixel_aspect);

// The oldest of what the page has taken since the last call: a key, with its position name as
// the browser says it ("KeyA", "Space") in `code` and the modifiers held with it; or a command
// of the page's controls, go to scan-out `value` or play at `value` times the speed.
enum class PageEvent { none, key, seek, speed };
PageEvent page_take_event(char* code, int capacity, KeyModifiers& modifiers, double& value);
