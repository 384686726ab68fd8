/*
 * Builds the output that turns a run's scan-outs into a video file. The picture size is settled
 * first, because the shape of one pixel follows from it, and both go to the recorder: one for Y4M,
 * another for the remaining formats. With the CRT look the recorder is wrapped, so that a picture
 * is reworked before it reaches the recorder, while the other calls pass straight through.
 */
#include "host/record/make_recording.h"

#include "host/image/crt_look.h"
#include "host/record/ffmpeg_recorder.h"
#include "host/record/y4m_recorder.h"

namespace {
// A recording with the CRT look: every scan-out goes on to `recording` as its look, at the
// recording's size and numbered as it was.
class CrtRecording final : public ScanOutOutput {
  public:
    CrtRecording(std::unique_ptr<ScanOutOutput> recording, PixelSize size)
        : recording_(std::move(recording)), size_(size) {}

    void take(const ScanOut& picture) override {
        // Whole-number division: a 960 wide recording of a 320 wide picture gives 3 columns for
        // each card pixel, and a remainder would be dropped.
        const CrtScale scale{size_.width / picture.width,
                             size_.height / (picture.height * MONITOR_LINES_PER_CARD_LINE)};
        // A recording smaller than one dot per card pixel has no room for the look, so the plain
        // picture goes on.
        if (scale.columns < 1 || scale.rows < 1) {
            recording_->take(picture);
            return;
        }
        look_ = crt_picture(picture.pixels, picture.width, picture.height, scale);
        // The picture handed on only points into look_, which is a field so that its pixels
        // outlast this call. The index is kept because the recorder selects by it.
        recording_->take({picture.index, look_.width, look_.height, look_.pixels.data()});
    }
    std::string missing(int64_t scan_outs) const override { return recording_->missing(scan_outs); }
    void finish() override { recording_->finish(); }
    void stage(AllOrNone& all) override { recording_->stage(all); }

  private:
    std::unique_ptr<ScanOutOutput> recording_;
    PixelSize size_;
    Picture look_;
};
} // namespace

PixelSize default_recording_size(RecordingFormat format, bool square_pixels, bool crt) {
    if (crt) {
        // 960x800 is 4:3 with pixels 10:9 wide; 1280x800 is 16:10 with square ones.
        switch (format) {
        case RecordingFormat::y4m:
            return {320, 400};
        case RecordingFormat::gif:
            return {640, 400};
        default:
            return square_pixels ? PixelSize{1280, 800} : PixelSize{960, 800};
        }
    }
    switch (format) {
    case RecordingFormat::y4m:
        // The card's own size, so nothing is scaled; shown at 4:3, its pixels are 5:6 as wide as
        // tall.
        return {320, 200};
    case RecordingFormat::gif:
        return square_pixels ? PixelSize{640, 400} : PixelSize{640, 480};
    default:
        return square_pixels ? PixelSize{960, 600} : PixelSize{960, 720};
    }
}

std::unique_ptr<ScanOutOutput> make_recording(const RecordingRequest& request) {
    const RecordingFormat format = *recording_format_of(request.path);
    const PixelSize size =
        request.size.value_or(default_recording_size(format, request.square_pixels, request.crt));
    const Ratio pixel_aspect = sample_aspect(size, display_aspect(request.square_pixels));
    std::unique_ptr<ScanOutOutput> recording;
    if (format == RecordingFormat::y4m) {
        recording =
            std::make_unique<Y4mRecorder>(request.path, request.selection, size, pixel_aspect);
    } else {
        recording = std::make_unique<FfmpegRecorder>(request.path, format, request.selection, size,
                                                     pixel_aspect);
    }
    if (request.crt) {
        // The wrapper gets the same size as the recorder, so a look that fills it needs no second
        // scaling.
        return std::make_unique<CrtRecording>(std::move(recording), size);
    }
    return recording;
}
