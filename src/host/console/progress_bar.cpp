/*
 * Turns a count of finished scan-outs into one line of progress, speed and estimated time left.
 * Each update measures the time since construction and, unless the last drawing is too recent, has
 * the line composed and handed to the status line. The estimate assumes that the average rate so
 * far continues.
 */
#include "host/console/progress_bar.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace {
constexpr double REDRAW_SECONDS = 0.1;
constexpr double SCAN_OUTS_PER_SECOND = 70.0;

double seconds_since(const timespec& start) {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec - start.tv_sec) +
           static_cast<double>(now.tv_nsec - start.tv_nsec) * 1e-9;
}

std::string minutes_and_seconds(double seconds) {
    // Rounded to whole seconds before the split, so 59.6 becomes 60 and prints as 1:00, not 0:60.
    const long whole = static_cast<long>(seconds + 0.5);
    char text[24];
    std::snprintf(text, sizeof text, "%ld:%02ld", whole / 60, whole % 60);
    return text;
}
} // namespace

ProgressBar::ProgressBar(int64_t expected_scan_outs) : expected_(expected_scan_outs) {
    clock_gettime(CLOCK_MONOTONIC, &start_);
}

void ProgressBar::update(int64_t scan_outs_done) {
    const double elapsed = seconds_since(start_);
    // last_drawn_ starts at -1, so the first update draws at once: 0 - (-1) is already more than
    // 0.1.
    if (elapsed - last_drawn_ < REDRAW_SECONDS) {
        return;
    }
    last_drawn_ = elapsed;
    draw(scan_outs_done, elapsed);
}

void ProgressBar::draw(int64_t done, double elapsed) {
    // A run that outlasts its expected length raises the total with it, which keeps the time left
    // from going negative and the bar from overfilling.
    const int64_t total = std::max(expected_, done);
    const double rate = elapsed > 0 ? static_cast<double>(done) / elapsed : 0.0;
    char figures[96];
    std::snprintf(figures, sizeof figures, " %lld/%lld  %.0f fps (%.1fx)  %s left",
                  static_cast<long long>(done), static_cast<long long>(total), rate,
                  rate / SCAN_OUTS_PER_SECOND,
                  rate > 0 ? minutes_and_seconds(static_cast<double>(total - done) / rate).c_str()
                           : "-:--");
    // Leaves out the last column and the two brackets: 80 columns and 37 bytes of figures give 80
    // - 1 - 37 - 2 = 40 cells. With no room left, the figures stand alone.
    const int room = terminal_columns() - 1 - static_cast<int>(std::string(figures).size()) - 2;
    const int width = std::clamp(room, 0, 40);
    // Made in place: g++ 12 at -O3 takes a chain of string concatenations here for overlapping
    // copies (-Wrestrict).
    std::string bar;
    if (width > 0) {
        // With 40 cells, 300 of 1200 fills 40 * 300 / 1200 = 10. The lower limit of 1 avoids
        // dividing by zero when nothing is expected or done.
        const int filled = static_cast<int>(width * done / std::max<int64_t>(total, 1));
        bar.assign(static_cast<size_t>(width) + 2, '.');
        bar.front() = '[';
        bar.back() = ']';
        std::fill_n(bar.begin() + 1, filled, '#');
    }
    line_.show(bar + figures);
}
