// The stand-in where trails starts no other program (the Windows build): every recording but
// Y4M is refused when its encoder would start, before the show.
#include "host/record/ffmpeg_process.h"

#include "host/core/exit_status.h"
#include "host/core/host_error.h"

FfmpegProcess::~FfmpegProcess() = default;

void FfmpegProcess::start(const std::vector<std::string>&, bool, int) {
    fail(EXIT_NO_SERVICE, "this build starts no ffmpeg: record to .y4m (see --help)");
}

void FfmpegProcess::write(const void*, size_t) {}

void FfmpegProcess::finish() {}

void FfmpegProcess::kill() {}

void FfmpegProcess::fail(int status, const std::string& message) const {
    throw HostError{status, subject_.empty() ? message : subject_ + ": " + message};
}
