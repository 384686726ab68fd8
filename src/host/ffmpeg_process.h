#pragma once
#include <cstdio>
#include <string>
#include <sys/types.h>
#include <vector>

// One run of the `ffmpeg` program, started without a shell, in its own process group so that
// a Ctrl+C at the terminal reaches only trails (which decides how the recording ends). Its
// standard input is a pipe when it reads frames; its messages are kept for the error line.
class FfmpegProcess {
  public:
    FfmpegProcess() = default;
    ~FfmpegProcess(); // kills a process that is still running
    FfmpegProcess(const FfmpegProcess&) = delete;
    FfmpegProcess& operator=(const FfmpegProcess&) = delete;

    // False with `error` set, and `missing` when there is no ffmpeg to run.
    bool start(const std::vector<std::string>& arguments, bool reads_input, std::string& error,
               bool& missing);
    // Writes all of `data` to its input, waiting as long as ffmpeg needs; throws HostAbort on
    // a second interrupt. False when ffmpeg stopped reading.
    bool write(const void* data, size_t bytes);
    // Closes its input and waits for it to end; false with `error` holding its first message
    // (the cause; what follows are consequences) when it failed.
    bool finish(std::string& error);
    void kill();

  private:
    std::string first_message() const;

    pid_t pid_ = -1;
    int input_ = -1;
    FILE* messages_ = nullptr;
};
