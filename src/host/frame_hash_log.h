#pragma once
#include <cstdint>
#include <string>

#include "host/frame_hash.h"
#include "host/output_file.h"
#include "platform/video_card.h"

// One line per scan-out: "<index> <hash>", the hash as 16 lower-case hex digits. Failures
// throw HostError, as those of its file do.
class FrameHashLog {
  public:
    explicit FrameHashLog(const std::string& path) : file_(path) {}
    void record(const ScanOut& picture);
    // Completes the file under its temporary name; `commit` gives it its name.
    void finish() { file_.finish(); }
    void commit() { file_.commit(); }

  private:
    OutputFile file_;
};
