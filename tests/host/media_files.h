#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// What the tests read back of the program's files, by their own simple readers.

struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels; // 0x00RRGGBB
    bool has_physical_aspect = false;
    uint32_t pixels_per_unit_x = 0;
    uint32_t pixels_per_unit_y = 0;
};
std::optional<Image> read_png(const std::string& path);

struct Y4mStream {
    std::string header; // the first line, without its newline
    int width = 0;
    int height = 0;
    int64_t frames = 0;
    bool whole = false; // nothing after the last complete frame
    // 0x00RRGGBB per pixel of frame `n`, converted back from studio-range BT.601 4:4:4.
    std::vector<uint32_t> frame_rgb(int64_t n) const;

    std::string path;
    size_t header_bytes = 0;
};
std::optional<Y4mStream> read_y4m(const std::string& path);

// The same hash as --frame-hashes: FNV-1a over blue, green, red, 0 of every pixel.
uint64_t picture_hash(const std::vector<uint32_t>& pixels);
// "<index> <hash>" lines of a --frame-hashes file.
std::vector<uint64_t> read_frame_hashes(const std::string& path);
