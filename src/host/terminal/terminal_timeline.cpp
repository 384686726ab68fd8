/*
 * Builds the status row as one string: text at both ends and, in the space between, a track of
 * dashes with scene marks, split where the played part ends. Widths are counted without the
 * attribute sequences, since those take no room on the screen. A row too narrow for the track
 * becomes plain text, cut or padded to its width.
 */
#include "host/terminal/terminal_timeline.h"

#include <algorithm>

#include "host/image/control_bar_layer.h"

namespace {
// Below this many cells the timeline says too little to be worth its room.
constexpr int SMALLEST_TRACK = 12;

int track_cell(int64_t scan_out, int64_t show_scan_outs, int cells) {
    if (show_scan_outs <= 1 || cells <= 1) {
        return 0;
    }
    // The last scan-out lands on the last cell: with 101 scan-outs on 21 cells, scan-out 50 gives
    // 50 * 20 / 100 = 10.
    const int64_t last = show_scan_outs - 1;
    return static_cast<int>(std::clamp<int64_t>(scan_out, 0, last) * (cells - 1) / last);
}
} // namespace

std::string timeline_row(const PlaybackStatus& status, int columns) {
    std::string left = std::string(status.paused ? " paused " : " playing") + "  " +
                       show_time(status.scan_out) + "  #" + std::to_string(status.scan_out) + "  ";
    const std::string right = "  " + speed_text(status.speed) + " ";
    std::string row = "\033[0m";
    const int track = columns - static_cast<int>(left.size() + right.size());
    if (track < SMALLEST_TRACK) {
        left += right;
        left.resize(static_cast<size_t>(std::max(columns, 0)), ' ');
        return row + left;
    }
    std::string cells(static_cast<size_t>(track), '-');
    for (size_t i = 0; i < status.scenes.size(); ++i) {
        const int from = track_cell(status.scenes[i].first_scan_out, status.show_scan_outs, track);
        const int to =
            i + 1 < status.scenes.size()
                ? track_cell(status.scenes[i + 1].first_scan_out, status.show_scan_outs, track)
                : track;
        cells[static_cast<size_t>(from)] = '|';
        // Keeps room for the mark and one dash: between marks at cells 4 and 12 a name has at most
        // 6 characters. A scene that shares its cell with the next gets no name.
        const std::string_view name =
            scene_label(status.scenes[i].name)
                .substr(0, static_cast<size_t>(std::max(to - from - 2, 0)));
        cells.replace(static_cast<size_t>(from + 1), name.size(), name);
    }
    // From 1 to the track's length, so both halves of the split stay within `cells`.
    const int played = track_cell(status.scan_out, status.show_scan_outs, track) + 1;
    row += left;
    row += "\033[7m";
    row.append(cells, 0, static_cast<size_t>(played));
    row += "\033[27m";
    row.append(cells, static_cast<size_t>(played));
    row += right;
    return row;
}
