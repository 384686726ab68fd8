#pragma once
#include <cstdint>
#include <string>

#include "host/output_file.h"
#include "platform/video_card.h"

// 64-bit FNV-1a over the picture's display-memory words, little-endian (blue, green, red, 0).
uint64_t frame_hash(const ScanOut& picture);

// One line per scan-out: "<index> <hash>", the hash as 16 lower-case hex digits.
class FrameHashLog {
  public:
    bool open(const std::string& path) { return file_.open(path); }
    void record(const ScanOut& picture);
    bool finish() { return file_.commit(); }
    const std::string& error() const { return file_.error(); }

  private:
    OutputFile file_;
};
