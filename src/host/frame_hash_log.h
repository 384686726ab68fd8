#pragma once
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "host/frame_hash.h"
#include "host/output_file.h"
#include "platform/video_card.h"

// One line per scan-out: "<index> <hash>", the hash as 16 lower-case hex digits, in the order
// the scan-outs come. Hashing a picture takes several times as long as the show takes to make
// one, so `record` only copies the picture into a small ring of frames and worker threads hash
// them; the lines are written, in order, by the thread that records, so a failing write throws
// HostError there, as those of its file do.
class FrameHashLog {
  public:
    explicit FrameHashLog(const std::string& path, int workers = default_workers());
    // Leaves no file without `commit`.
    ~FrameHashLog();
    FrameHashLog(const FrameHashLog&) = delete;
    FrameHashLog& operator=(const FrameHashLog&) = delete;

    // Waits only while every frame of the ring is still being hashed.
    void record(const ScanOut& picture);
    // Writes the lines still to come and completes the file under its temporary name; `commit`
    // gives it its name.
    void finish();
    void commit() { file_.commit(); }

    // One fewer than the processors, at most 8: enough for the hashes to keep up with the show.
    static int default_workers();

  private:
    struct Frame {
        int64_t index = 0;
        int width = 0;
        int height = 0;
        std::vector<uint32_t> pixels;
        uint64_t hash = 0;
        bool hashed = false;
    };

    void hash_frames();
    // The lines of the frames hashed next in order, their places in the ring freed.
    std::string take_hashed_lines();
    void stop_workers();

    OutputFile file_;
    // Frame number n (in the order recorded) has place n % size in the ring.
    std::vector<Frame> ring_;
    int64_t recorded_ = 0; // frames in the ring or done
    int64_t taken_ = 0;    // frames a worker has started on
    int64_t written_ = 0;  // frames whose line is out of the ring
    bool stopping_ = false;
    std::mutex mutex_;
    std::condition_variable waiting_frame_; // for the workers
    std::condition_variable hashed_frame_;  // for the recording thread
    std::vector<std::thread> workers_;
};
