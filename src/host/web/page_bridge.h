#pragma once
#include <cstdint>

#include "host/keys.h"
#include "platform/video_card.h"

// What the page's script offers the program: its monotonic clock, a way to hand control back to
// the browser until a moment or for one turn of its event loop, the pictures, and the keys.
// While the program waits here the browser draws, takes input and runs its timers.

// The show's time in milliseconds: the page's monotonic clock less the time it was hidden.
double page_show_time_ms();
// The page's monotonic clock in milliseconds (performance.now()).
double page_monotonic_ms();
// Suspends until the show's time has reached `ms` (the page keeps it from moving while hidden).
void page_wait_until_ms(double ms);
// Suspends for one turn of the browser's event loop.
void page_yield();

// Hands a scan-out to the page: it keeps the newest picture for its next animation frame, the
// hash for frameHashes() and the time the hash took, so that measurements can tell the show's
// own work from it.
void page_scan_out(const ScanOut& picture, uint64_t hash, double hash_ms);

// The oldest key the page has taken since the last call: its position name as the browser says
// it ("KeyA", "Space") in `code`, and the modifiers held with it. False when none is waiting.
bool page_take_key(char* code, int capacity, KeyModifiers& modifiers);
