#pragma once
#include <cstdint>
#include <ctime>

#include "host/console/status_line.h"

// A line on standard error that tells how far a headless run has come: scan-outs done, speed
// and the time left. It redraws itself at most ten times a second, to the terminal's width.
class ProgressBar {
  public:
    explicit ProgressBar(int64_t expected_scan_outs);

    ProgressBar(const ProgressBar&) = delete;
    ProgressBar& operator=(const ProgressBar&) = delete;

    void update(int64_t scan_outs_done);
    // Takes the line away, so that what is written next starts on a clean line.
    void clear() { line_.clear(); }

  private:
    void draw(int64_t done, double elapsed_seconds);

    int64_t expected_;
    timespec start_{};
    double last_drawn_ = -1.0;
    StatusLine line_;
};
