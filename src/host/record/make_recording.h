#pragma once
#include <memory>
#include <string>

#include <optional>

#include "host/image/picture.h"
#include "host/image/pixel_size.h"
#include "host/outputs/scan_out_output.h"
#include "host/record/recording_format.h"

// What a recording is asked to be.
struct RecordingRequest {
    std::string path;
    ScanOutSelection selection;
    std::optional<PixelSize> size; // the format's default when not given
    bool square_pixels = false;
    bool crt = false; // the CRT look; `size` must then be a whole multiple of 320x400
    std::optional<RecordingFormat> format; // as `path` says when not given
};

// The recorded picture's size when none is asked for: 4:3 (16:10 with square pixels) at the
// format's usual size, or with the CRT look the nearest whole multiple of its 320x400.
PixelSize default_recording_size(RecordingFormat format, bool square_pixels, bool crt);

// The recording in its format, its file reserved; throws HostError (69, 73).
std::unique_ptr<ScanOutOutput> make_recording(const RecordingRequest& request);
