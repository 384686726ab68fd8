#pragma once
#include <cstdint>
#include <string_view>

// A scene on a timeline: its name and the scan-out it starts at.
struct TimelineMark {
    std::string_view name;
    int64_t first_scan_out = 0;
};
