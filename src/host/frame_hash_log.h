#pragma once
#include <cstdint>
#include <string>

#include "host/frame_hash.h"
#include "host/output_file.h"
#include "platform/video_card.h"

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
