#include "host/record/ffmpeg_recorder.h"

#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "host/console/signals.h"
#include "host/console/status_line.h"
#include "host/core/exit_status.h"
#include "host/core/host_error.h"
#include "host/outputs/file_system.h"
#include "host/outputs/output_target.h"
#include "host/outputs/standard_output.h"

namespace {
constexpr int SCAN_OUTS_PER_SECOND = 70;

// A path as ffmpeg must read it: a name of a file, never a protocol ("pipe:", "md5:") nor an
// option (a leading dash), whatever the user called it.
std::string file_argument(const std::string& path) {
    return "file:" + path;
}

std::string size_text(int width, int height) {
    return std::to_string(width) + "x" + std::to_string(height);
}

// A work directory beside the recording, or in the temporary directory when the recording
// goes to a device or a FIFO.
Stray make_work_directory(const OutputFile& file) {
    std::string pattern;
    if (!file.in_place()) {
        pattern = temporary_beside(file.target_path(), ".work-");
    } else {
        const char* tmp = std::getenv("TMPDIR");
        pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/trails-XXXXXX";
    }
    const AtOnceHeld held; // made and registered in one step
    if (!make_temporary_folder(pattern)) {
        throw HostError{EXIT_CANNOT_CREATE, pattern + ": " + std::strerror(errno)};
    }
    return Stray(Stray::Kind::folder, pattern);
}
} // namespace

FfmpegRecorder::FfmpegRecorder(const std::string& path, RecordingFormat format,
                               ScanOutSelection selection, PixelSize size, Ratio pixel_aspect)
    : format_(format), selection_(selection), size_(size), pixel_aspect_(pixel_aspect),
      file_(path, OutputFile::Writer::other_process), encoder_(shown_name(path)) {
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
        work_ = make_work_directory(file_);
        work_directory_ = work_.path();
    }
}

FfmpegRecorder::~FfmpegRecorder() {
    encoder_.kill();
    remove_work_directory();
}

std::vector<std::string> FfmpegRecorder::input_arguments(const ScanOut& first) const {
    const int rate = static_cast<int>(SCAN_OUTS_PER_SECOND / selection_.step);
    // The 0x00RRGGBB words go out as they lie: bytes blue, green, red, unused on a little-endian
    // host (bgr0), the other way round on a big-endian one. Called bgra, the zero byte would be
    // an alpha of 0, and a GIF would come out wholly transparent.
    constexpr const char* pixel_format =
        std::endian::native == std::endian::little ? "bgr0" : "0rgb";
    return {"-hide_banner",
            "-nostdin",
            "-loglevel",
            "error",
            "-f",
            "rawvideo",
            "-pixel_format",
            pixel_format,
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
        arguments.insert(arguments.end(),
                         {"-c:v", "libx264", "-preset", "veryfast", "-crf", "18", "-movflags",
                          file_.in_place() ? "+frag_keyframe+empty_moov" : "+faststart", "-f",
                          "mp4"});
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
    arguments.insert(arguments.end(), {"-y", output_argument()});
    return arguments;
}

std::string FfmpegRecorder::output_argument() const {
    return file_.in_place() ? "pipe:1" : file_argument(file_.write_path());
}

int FfmpegRecorder::output_descriptor() const {
    return file_.in_place() ? file_.descriptor() : -1;
}

std::vector<std::string> FfmpegRecorder::palette_pass_arguments(const ScanOut& first) const {
    std::vector<std::string> arguments = input_arguments(first);
    arguments.insert(arguments.end(),
                     {"-vf", "palettegen=stats_mode=full", "-update", "1", "-f", "image2", "-y",
                      file_argument(work_directory_ + "/palette.png"), "-c:v", "ffv1", "-f",
                      "matroska", "-y", file_argument(work_directory_ + "/frames.mkv")});
    return arguments;
}

std::vector<std::string> FfmpegRecorder::gif_pass_arguments() const {
    // Ordered dithering keeps still areas still from frame to frame, which a GIF stores cheaply.
    const std::string filter = "[0:v]" + scale_filter() +
                               "[scaled];[scaled][1:v]paletteuse=dither=bayer:bayer_scale=4:"
                               "diff_mode=rectangle";
    return {"-hide_banner", "-nostdin",
            "-loglevel",    "error",
            "-i",           file_argument(work_directory_ + "/frames.mkv"),
            "-i",           file_argument(work_directory_ + "/palette.png"),
            "-lavfi",       filter,
            "-f",           "gif",
            "-y",           output_argument()};
}

void FfmpegRecorder::start_encoder(const ScanOut& first) {
    // The palette pass writes into the work directory; the output is the second pass's.
    encoder_.start(format_ == RecordingFormat::gif ? palette_pass_arguments(first)
                                                   : video_arguments(first),
                   true, format_ == RecordingFormat::gif ? -1 : output_descriptor());
    started_ = true;
}

template <class Step> void FfmpegRecorder::encoder_step(Step step) {
    try {
        step();
    } catch (const HostError&) {
        if (file_.reader_gone()) {
            throw HostError{EXIT_BROKEN_PIPE, {}};
        }
        throw;
    }
}

void FfmpegRecorder::take(const ScanOut& picture) {
    if (!selection_.wants(picture.index)) {
        return;
    }
    encoder_step([&] {
        if (!started_) {
            start_encoder(picture);
        }
        encoder_.write(picture.pixels, static_cast<size_t>(picture.width) * picture.height * 4);
    });
    ++frames_;
}

std::string FfmpegRecorder::missing(int64_t scan_outs) const {
    return frames_ == 0 ? missing_range(file_.path(), selection_, scan_outs) : std::string();
}

void FfmpegRecorder::finish() {
    if (frames_ == 0) {
        file_.abandon();
        return;
    }
    encoder_step([&] { encoder_.finish(); });
    if (format_ == RecordingFormat::gif) {
        // The second pass takes a while after the show has ended: say what is going on, on
        // a line that goes away however the pass ends.
        StatusLine notice;
        notice.show("trails: making " + shown_name(file_.path()) + " from " +
                    std::to_string(frames_) + " frames..." +
                    (interrupts_received() > 0 ? " (press Ctrl+C again to stop at once)" : ""));
        encoder_step([&] {
            encoder_.start(gif_pass_arguments(), false, output_descriptor());
            encoder_.finish();
        });
    }
    remove_work_directory();
    file_.finish();
}

void FfmpegRecorder::stage(AllOrNone& all) {
    file_.stage(all);
}

void FfmpegRecorder::remove_work_directory() {
    if (work_directory_.empty()) {
        return;
    }
    work_.remove();
    work_directory_.clear();
}
