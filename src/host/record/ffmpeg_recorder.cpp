#include "host/record/ffmpeg_recorder.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "host/exit_status.h"
#include "host/host_error.h"

namespace {
constexpr int SCAN_OUTS_PER_SECOND = 70;

std::string size_text(int width, int height) {
    return std::to_string(width) + "x" + std::to_string(height);
}

bool is_regular_or_absent(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) != 0 || S_ISREG(info.st_mode);
}

// A work directory beside the recording, or in the temporary directory when the recording
// goes to a device.
std::string make_work_directory(const std::string& path) {
    std::string pattern;
    if (is_regular_or_absent(path)) {
        pattern = path + ".work-XXXXXX";
    } else {
        const char* tmp = std::getenv("TMPDIR");
        pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/trails-XXXXXX";
    }
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw HostError{EXIT_CANNOT_CREATE, pattern + ": " + std::strerror(errno)};
    }
    return pattern;
}
} // namespace

FfmpegRecorder::FfmpegRecorder(const std::string& path, RecordingFormat format,
                               ScanOutSelection selection, PixelSize size, Ratio pixel_aspect)
    : format_(format), selection_(selection), size_(size), pixel_aspect_(pixel_aspect),
      file_(path, OutputFile::Writer::other_process), encoder_(path) {
    // ffmpeg starts with the first frame, when the picture's size is known; that it is there
    // at all is checked now, before the show.
    FfmpegProcess probe;
    probe.start({"-hide_banner", "-loglevel", "quiet", "-version"}, false);
    try {
        probe.finish();
    } catch (const HostError& failure) {
        // It runs: what it answers to -version is no concern of the recording.
        if (failure.status != EXIT_WRITE_FAILED) {
            throw;
        }
    }
    if (format_ == RecordingFormat::gif) {
        // GIF delays are whole hundredths of a second: 70 a second cannot be kept, 35 can.
        selection_.step = 2;
        // Made last: the destructor, which removes it, does not run if the constructor throws.
        work_directory_ = make_work_directory(path);
    }
}

FfmpegRecorder::~FfmpegRecorder() {
    encoder_.kill();
    remove_work_directory();
}

std::vector<std::string> FfmpegRecorder::input_arguments(const ScanOut& first) const {
    const int rate = static_cast<int>(SCAN_OUTS_PER_SECOND / selection_.step);
    // The words are 0x00RRGGBB in memory order blue, green, red, unused: bgr0. Called bgra,
    // the zero byte would be an alpha of 0, and a GIF would come out wholly transparent.
    return {"-hide_banner",
            "-nostdin",
            "-loglevel",
            "error",
            "-f",
            "rawvideo",
            "-pixel_format",
            "bgr0",
            "-video_size",
            size_text(first.width, first.height),
            "-framerate",
            std::to_string(rate),
            "-i",
            "-"};
}

std::string FfmpegRecorder::scale_filter() const {
    return "scale=" + std::to_string(size_.width) + ":" + std::to_string(size_.height) +
           ":flags=neighbor";
}

std::vector<std::string> FfmpegRecorder::video_arguments(const ScanOut& first) const {
    std::vector<std::string> arguments = input_arguments(first);
    // Scaled up with hard edges before the 4:2:0 conversion, so that the halved colour
    // resolution falls inside the card's pixels; tagged BT.709, as players take a picture
    // of this size to be.
    const std::string filter = scale_filter() + ":out_color_matrix=bt709:out_range=tv," +
                               "format=yuv420p,setsar=" + std::to_string(pixel_aspect_.num) + "/" +
                               std::to_string(pixel_aspect_.den);
    arguments.insert(arguments.end(), {"-vf", filter, "-colorspace", "bt709", "-color_primaries",
                                       "bt709", "-color_trc", "bt709", "-color_range", "tv"});
    switch (format_) {
    case RecordingFormat::mp4:
        arguments.insert(arguments.end(), {"-c:v", "libx264", "-preset", "veryfast", "-crf", "18",
                                           "-movflags", "+faststart", "-f", "mp4"});
        break;
    case RecordingFormat::mkv:
        arguments.insert(arguments.end(), {"-c:v", "libx264", "-preset", "veryfast", "-crf", "18",
                                           "-f", "matroska"});
        break;
    default:
        // Real-time settings: the good-quality ones run at a few frames a second.
        arguments.insert(arguments.end(),
                         {"-c:v", "libvpx-vp9", "-deadline", "realtime", "-cpu-used", "8",
                          "-row-mt", "1", "-crf", "30", "-b:v", "0", "-f", "webm"});
        break;
    }
    arguments.insert(arguments.end(), {"-y", file_.write_path()});
    return arguments;
}

std::vector<std::string> FfmpegRecorder::palette_pass_arguments(const ScanOut& first) const {
    std::vector<std::string> arguments = input_arguments(first);
    arguments.insert(arguments.end(),
                     {"-vf", "palettegen=stats_mode=full", "-update", "1", "-f", "image2", "-y",
                      work_directory_ + "/palette.png", "-c:v", "ffv1", "-f", "matroska", "-y",
                      work_directory_ + "/frames.mkv"});
    return arguments;
}

std::vector<std::string> FfmpegRecorder::gif_pass_arguments() const {
    // Ordered dithering keeps still areas still from frame to frame, which a GIF stores cheaply.
    const std::string filter = "[0:v]" + scale_filter() +
                               "[scaled];[scaled][1:v]paletteuse=dither=bayer:bayer_scale=4:"
                               "diff_mode=rectangle";
    return {"-hide_banner", "-nostdin",
            "-loglevel",    "error",
            "-i",           work_directory_ + "/frames.mkv",
            "-i",           work_directory_ + "/palette.png",
            "-lavfi",       filter,
            "-f",           "gif",
            "-y",           file_.write_path()};
}

void FfmpegRecorder::start_encoder(const ScanOut& first) {
    encoder_.start(format_ == RecordingFormat::gif ? palette_pass_arguments(first)
                                                   : video_arguments(first),
                   true);
    started_ = true;
}

void FfmpegRecorder::take(const ScanOut& picture) {
    if (!selection_.wants(picture.index)) {
        return;
    }
    if (!started_) {
        start_encoder(picture);
    }
    encoder_.write(picture.pixels, static_cast<size_t>(picture.width) * picture.height * 4);
    ++frames_;
}

void FfmpegRecorder::finish() {
    if (frames_ == 0) {
        warn("no scan-out in the recorded range; " + file_.path() + " not written");
        file_.abandon();
        return;
    }
    encoder_.finish();
    if (format_ == RecordingFormat::gif) {
        // The second pass takes a while after the show has ended: say what is going on, on
        // a line that goes away however the pass ends.
        struct Notice {
            bool shown = ::isatty(STDERR_FILENO) != 0;
            ~Notice() {
                if (shown) {
                    std::fprintf(stderr, "\r\033[K");
                }
            }
        } notice;
        if (notice.shown) {
            std::fprintf(stderr, "trails: making %s from %lld frames...", file_.path().c_str(),
                         static_cast<long long>(frames_));
            std::fflush(stderr);
        }
        encoder_.start(gif_pass_arguments(), false);
        encoder_.finish();
    }
    remove_work_directory();
    file_.commit();
}

void FfmpegRecorder::remove_work_directory() {
    if (work_directory_.empty()) {
        return;
    }
    for (const char* name : {"/palette.png", "/frames.mkv"}) {
        ::unlink((work_directory_ + name).c_str());
    }
    ::rmdir(work_directory_.c_str());
    work_directory_.clear();
}
