/*
 * Notes a monotonic time for each scan-out taken, then writes one text line for each at the end,
 * in order of arrival.
 */
#include "host/outputs/timing_log.h"

#include <cinttypes>
#include <cstdio>
#include <ctime>

TimingLog::TimingLog(const std::string& path) : file_(path) {
    times_.reserve(4096);
}

void TimingLog::take(const ScanOut& picture) {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Widened to 64 bits before the product: 3 s and 5 ns give 3000000005.
    times_.emplace_back(picture.index, int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec);
}

void TimingLog::finish() {
    for (const auto& [index, nanoseconds] : times_) {
        // Two 64-bit numbers of at most 20 characters, a space, a line end and the terminator fit.
        char line[64];
        const int length =
            std::snprintf(line, sizeof line, "%" PRId64 " %" PRId64 "\n", index, nanoseconds);
        file_.write(line, static_cast<size_t>(length));
    }
    file_.finish();
}
