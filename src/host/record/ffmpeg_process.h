#pragma once
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

// One run of the `ffmpeg` program, started without a shell, in its own process group so that
// a Ctrl+C at the terminal reaches only trails (which decides how the recording ends). Its
// messages are kept for the error line. When it reads frames, a thread of ours feeds them to
// its standard input from a short queue, so that the show does not wait while ffmpeg starts
// up or has a slow moment; only a queue that stays full (an encoder slower than the show)
// holds the show back.
class FfmpegProcess {
  public:
    // `subject` (what the process makes, e.g. the recording's path) starts every message.
    explicit FfmpegProcess(std::string subject = {}) : subject_(std::move(subject)) {}
    ~FfmpegProcess(); // kills a process that is still running
    FfmpegProcess(const FfmpegProcess&) = delete;
    FfmpegProcess& operator=(const FfmpegProcess&) = delete;

    // Throws HostError: 69 when there is no ffmpeg to run, 74 when it cannot be started.
    void start(const std::vector<std::string>& arguments, bool reads_input);
    // Queues `bytes` of `data` for its input; waits while the queue is full. Throws HostError
    // on a second interrupt (130), and when ffmpeg stopped reading (74, with its message).
    void write(const void* data, size_t bytes);
    // Hands it the rest of its input, closes that and waits for it to end; throws HostError
    // (74) with its first message (the cause; what follows are consequences) when it failed.
    void finish();
    void kill();

  private:
    void feed();
    void stop_feeding();
    std::string first_message() const;
    [[noreturn]] void fail(int status, const std::string& message) const;

    std::string subject_;
    pid_t pid_ = -1;
    int input_ = -1;
    FILE* messages_ = nullptr;

    std::thread feeder_;
    std::mutex mutex_;
    std::condition_variable changed_;
    // Guarded by mutex_.
    std::deque<std::vector<uint8_t>> queue_;
    std::vector<std::vector<uint8_t>> spare_;
    bool closing_ = false;
    bool broken_ = false;
    bool fed_ = false;
};
