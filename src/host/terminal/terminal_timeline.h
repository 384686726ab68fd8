#pragma once
#include <string>

#include "host/playback/view.h"

// The terminal's bottom row as text: whether playback is paused, the time and scan-out, a
// timeline of the show with its scenes named where each starts and the part played shown in
// reverse video, and the speed. Exactly `columns` cells wide (what does not fit is left out:
// the timeline first, then the end of the text), with its own attributes reset at the start.
std::string timeline_row(const PlaybackStatus& status, int columns);
