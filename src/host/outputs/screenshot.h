#pragma once
#include <cstdint>
#include <string>

// A picture of one scan-out, saved as PNG.
struct Screenshot {
    int64_t scan_out = 0;
    std::string path;
};
