#pragma once
#include <memory>
#include <string>
#include <vector>

#include "host/image/picture.h"
#include "host/outputs/output_file.h"
#include "host/outputs/scan_out_output.h"
#include "host/record/ffmpeg_process.h"
#include "host/record/recording_format.h"

// A recording that ffmpeg encodes from raw frames on a pipe. Video (.mp4, .mkv, .webm) takes
// one process; to a FIFO or a device, ffmpeg writes to its standard output, which is that
// (MP4 then fragmented, as it cannot go back to write its index first). A GIF takes two, so that no
// pass holds the clip in memory: the first gathers the palette of the whole clip while keeping the
// frames losslessly in a work directory, the second maps the frames to that palette.
class FfmpegRecorder final : public ScanOutOutput {
  public:
    // Reserves the file and checks that ffmpeg is there; throws HostError (73: the file cannot
    // be created; 69: no ffmpeg).
    FfmpegRecorder(const std::string& path, RecordingFormat format, ScanOutSelection selection,
                   PixelSize size, Ratio pixel_aspect);
    ~FfmpegRecorder() override;
    void take(const ScanOut& picture) override;
    std::string missing(int64_t scan_outs) const override;
    void finish() override;
    void stage(AllOrNone& all) override;

  private:
    std::vector<std::string> input_arguments(const ScanOut& first) const;
    std::vector<std::string> video_arguments(const ScanOut& first) const;
    std::vector<std::string> palette_pass_arguments(const ScanOut& first) const;
    std::vector<std::string> gif_pass_arguments() const;
    std::string scale_filter() const;
    // Where the recording goes in ffmpeg's arguments: the temporary file, or its standard output.
    std::string output_argument() const;
    int output_descriptor() const;
    void start_encoder(const ScanOut& first);
    // Runs `step` of the encoder's work; a failure that comes of the reader of the FIFO going
    // away ends the run as quietly as a write to a closed pipe does.
    template <class Step> void encoder_step(Step step);
    void remove_work_directory();

    RecordingFormat format_;
    ScanOutSelection selection_;
    PixelSize size_;
    Ratio pixel_aspect_;
    OutputFile file_;
    std::string work_directory_;
    Stray work_; // the work directory, registered
    FfmpegProcess encoder_;
    bool started_ = false;
    int64_t frames_ = 0;
};
