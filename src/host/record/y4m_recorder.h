#pragma once
#include <vector>

#include "host/image/picture.h"
#include "host/outputs/output_file.h"
#include "host/outputs/scan_out_output.h"

// YUV4MPEG2, written by the program itself: 4:4:4 so that single-pixel particles keep their
// colour, BT.601 studio range, which is what readers assume of an untagged stream.
class Y4mRecorder final : public ScanOutOutput {
  public:
    Y4mRecorder(const std::string& path, ScanOutSelection selection, PixelSize size,
                Ratio pixel_aspect);
    void take(const ScanOut& picture) override;
    std::string missing(int64_t scan_outs) const override;
    void finish() override;
    void stage(AllOrNone& all) override { file_.stage(all); }

  private:
    void write_header();

    ScanOutSelection selection_;
    PixelSize size_;
    Ratio pixel_aspect_;
    OutputFile file_;
    std::vector<uint8_t> frame_;
    int64_t frames_ = 0;
};

// The studio-range BT.601 form of one 0x00RRGGBB pixel.
struct YuvPixel {
    uint8_t y;
    uint8_t u;
    uint8_t v;
};
YuvPixel rgb_to_yuv(uint32_t pixel);
