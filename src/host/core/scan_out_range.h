#pragma once
#include <cstdint>

// Scan-outs FIRST to LAST (both included; counted from 0).
struct ScanOutRange {
    int64_t first = 0;
    int64_t last = INT64_MAX;
};
