#pragma once
#include <cstdint>
#include <span>

#include "host/image/picture.h"
#include "host/input/hotkeys.h"

// What the host draws over the card's picture in a view (never in files made of scan-outs).

// Rows at the bottom that the status line takes.
constexpr int STATUS_LINE_ROWS = 9;

// The line shown while paused: the scan-out's number, its time at 70 a second, "paused".
void draw_status_line(Picture& picture, int64_t scan_out);

// The key list, over a dimmed picture: the hotkeys in `offered`, and that any other key ends
// the show.
void draw_key_help(Picture& picture, std::span<const Hotkey> offered);
