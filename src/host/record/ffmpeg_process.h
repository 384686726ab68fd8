#pragma once
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

#include "host/console/stray_files.h"
#include "host/core/thread_failure.h"

// One run of the `ffmpeg` program, started without a shell, in its own process group so that
// a Ctrl+C at the terminal reaches only trails (which decides how the recording ends). Its
// messages are kept for the error line. When it reads frames, a thread of ours feeds them to
// its standard input from a short queue, so that the show does not wait while ffmpeg starts
// up or has a slow moment; only a queue that stays full (an encoder slower than the show)
// holds the show back. Once the run has been interrupted, an encoder that takes no frame for
// a few seconds is taken to be stuck and stopped.
class FfmpegProcess {
  public:
    // `subject` (what the process makes, e.g. the recording's path) starts every message.
    explicit FfmpegProcess(std::string subject = {}) : subject_(std::move(subject)) {}
    ~FfmpegProcess(); // kills a process that is still running
    FfmpegProcess(const FfmpegProcess&) = delete;
    FfmpegProcess& operator=(const FfmpegProcess&) = delete;

    // Throws HostError: 69 when there is no ffmpeg to run, 74 when it cannot be started. With
    // `output` (a descriptor), that is its standard output, for arguments that write to
    // "pipe:1".
    void start(const std::vector<std::string>& arguments, bool reads_input, int output = -1);
    // Queues `bytes` of `data` for its input; waits while the queue is full. Throws HostError:
    // when the run must stop at once (130, 131), when ffmpeg stopped reading (74, with its
    // message), and when it is stuck after an interrupt (130). What the feeding thread threw is
    // thrown here (or by `finish`), ffmpeg stopped.
    void write(const void* data, size_t bytes);
    // Hands it the rest of its input, closes that and waits for it to end; throws HostError
    // (74) with its first message (the cause; what follows are consequences) when it failed,
    // and as `write` does.
    void finish();
    // Kills it and whatever it started.
    void kill();

  private:
    void feed();
    void feed_frames();
    void stop_feeding();
    // Throws when the run must stop at once, or when the encoder has been stuck since the
    // interrupt (called with `mutex_` held by `lock`).
    void stop_if_stuck(std::unique_lock<std::mutex>& lock);
    std::string first_message() const;
    [[noreturn]] void fail(int status, const std::string& message) const;

    std::string subject_;
    pid_t pid_ = -1;
    Stray group_; // its process group, killed by a run stopped at once
    int input_ = -1;
    FILE* messages_ = nullptr;

    std::thread feeder_;
    ThreadFailure feeder_failure_;
    std::mutex mutex_;
    std::condition_variable changed_;
    // Guarded by mutex_.
    std::deque<std::vector<uint8_t>> queue_;
    std::vector<std::vector<uint8_t>> spare_;
    bool closing_ = false;
    bool broken_ = false;
    bool fed_ = false;
    std::chrono::steady_clock::time_point last_taken_{}; // when a frame last went in
    // When the waits above first saw an interrupt (or the epoch, until then).
    std::chrono::steady_clock::time_point interrupt_seen_{};
};
