/*
 * Writes the selected scan-outs as an uncompressed YUV4MPEG2 stream. A wanted picture is brought
 * to the recording's size if need be, converted pixel by pixel into three full-size planes and
 * written as one block. The frame count decides the rest: the header goes out before the first
 * frame, and a recording that took none is abandoned at the end.
 */
#include "host/record/y4m_recorder.h"

#include <cstdio>

YuvPixel rgb_to_yuv(uint32_t pixel) {
    const int r = static_cast<int>((pixel >> 16) & 0xFF);
    const int g = static_cast<int>((pixel >> 8) & 0xFF);
    const int b = static_cast<int>(pixel & 0xFF);
    // Fixed-point weights in 256ths, with 128 added to round. White gives 219 + 16 = 235 and black
    // 16; for any grey the chroma weights cancel to 0, leaving 128.
    return {static_cast<uint8_t>(16 + ((66 * r + 129 * g + 25 * b + 128) >> 8)),
            static_cast<uint8_t>(128 + ((-38 * r - 74 * g + 112 * b + 128) >> 8)),
            static_cast<uint8_t>(128 + ((112 * r - 94 * g - 18 * b + 128) >> 8))};
}

Y4mRecorder::Y4mRecorder(const std::string& path, ScanOutSelection selection, PixelSize size,
                         Ratio pixel_aspect)
    : selection_(selection), size_(size), pixel_aspect_(pixel_aspect), file_(path) {}

void Y4mRecorder::write_header() {
    char header[160];
    const int length =
        std::snprintf(header, sizeof header,
                      "YUV4MPEG2 W%d H%d F70:1 Ip A%d:%d C444 XYSCSS=444 "
                      "XCOLORRANGE=LIMITED\n",
                      size_.width, size_.height, pixel_aspect_.num, pixel_aspect_.den);
    file_.write(header, static_cast<size_t>(length));
}

void Y4mRecorder::take(const ScanOut& picture) {
    if (!selection_.wants(picture.index)) {
        return;
    }
    if (frames_ == 0) {
        write_header();
    }
    // An empty picture stands for "no scaling needed". `scaled` has to live as long as `pixels`,
    // which may point into it.
    const Picture scaled = picture.width == size_.width && picture.height == size_.height
                               ? Picture{}
                               : scale_nearest(picture, size_);
    const uint32_t* pixels = scaled.pixels.empty() ? picture.pixels : scaled.pixels.data();
    static constexpr char FRAME_HEADER[] = "FRAME\n";
    // Widened before multiplying, so a large size does not overflow an int.
    const size_t plane = static_cast<size_t>(size_.width) * size_.height;
    const size_t header_bytes = sizeof FRAME_HEADER - 1;
    // The buffer is reused between frames. At 320x200 it holds 6 + 3 * 64000 = 192006 bytes; the
    // marker's terminating null is left out.
    frame_.resize(header_bytes + 3 * plane);
    std::copy(FRAME_HEADER, FRAME_HEADER + header_bytes, frame_.begin());
    uint8_t* y = frame_.data() + header_bytes;
    uint8_t* u = y + plane;
    uint8_t* v = u + plane;
    for (size_t i = 0; i < plane; ++i) {
        const YuvPixel p = rgb_to_yuv(pixels[i]);
        y[i] = p.y;
        u[i] = p.u;
        v[i] = p.v;
    }
    file_.write(frame_.data(), frame_.size());
    ++frames_;
}

// Only a recording without a single frame is reported; one that got part of its range is not.
std::string Y4mRecorder::missing(int64_t scan_outs) const {
    return frames_ == 0 ? missing_range(file_.path(), selection_, scan_outs) : std::string();
}

void Y4mRecorder::finish() {
    if (frames_ == 0) {
        file_.abandon();
        return;
    }
    file_.finish();
}
