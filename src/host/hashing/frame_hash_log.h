#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "host/core/thread_failure.h"
#include "host/hashing/kept_picture.h"
#include "host/hashing/spin_then_sleep.h"
#include "host/outputs/output_file.h"
#include "host/outputs/scan_out_output.h"
#include "platform/video_card.h"

// One line per scan-out, "<index> <hash>" (`frame_hash` in 16 lower-case hex digits), in order.
// Hashing is slower than the show, so `record` only keeps a copy for the workers; the lines are
// written by the recording thread, so that a failed write throws HostError there.
class FrameHashLog final : public ScanOutOutput {
  public:
    explicit FrameHashLog(const std::string& path, int workers = default_workers());
    // Leaves no file without `commit`.
    ~FrameHashLog() override;
    FrameHashLog(const FrameHashLog&) = delete;
    FrameHashLog& operator=(const FrameHashLog&) = delete;

    // Waits only while every frame of the ring is still being hashed. What a worker threw is
    // thrown here (or by `finish`).
    void record(const ScanOut& picture);
    void take(const ScanOut& picture) override { record(picture); }
    // Every scan-out the show made has its line.
    std::string missing(int64_t /*scan_outs*/) const override { return {}; }
    // Writes the lines still to come and completes the file under its temporary name; `commit`
    // gives it its name.
    void finish() override;
    // Hands the file to `all`, which gives it its name with the run's other outputs.
    void stage(AllOrNone& all) override { file_.stage(all); }

    // One fewer than the processors, at most two: two keep up, and more slow the show's own.
    static int default_workers();

  private:
    struct Frame {
        // Set by the recording thread once the frame is free for it again, by a worker once its
        // hash is there.
        std::atomic<bool> hashed{false};
        KeptPicture picture;
        uint64_t hash = 0;
    };

    Frame& frame_number(int64_t n) { return ring_[static_cast<size_t>(n % ring_size_)]; }
    // How many frames from number `first` on make a batch now: none while a full one is still
    // filling, unless the recorder waits.
    int batch_from(int64_t first) const;
    void hash_frames();
    // The lines of the frames hashed next in order, their places in the ring freed.
    std::string take_hashed_lines();
    void wait_for_oldest_hash();
    void stop_workers();

    OutputFile file_;
    // Frame number n (in the order recorded) has place n % size in the ring: room for every
    // worker's batch and as many again filling.
    int64_t ring_size_;
    std::unique_ptr<Frame[]> ring_;
    int64_t written_ = 0;               // frames whose line is out of the ring: the recorder's own
    std::atomic<int64_t> recorded_{0};  // frames in the ring or done
    std::atomic<int64_t> taken_{0};     // frames a worker has started on
    std::atomic<bool> draining_{false}; // the recorder waits: frames go without a full batch
    std::atomic<bool> stopping_{false};
    SpinThenSleep workers_waiting_;  // for a frame to hash
    SpinThenSleep recorder_waiting_; // for the oldest frame's hash, or a worker's failure
    ThreadFailure worker_failure_;
    std::vector<std::thread> workers_;
};
