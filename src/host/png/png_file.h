#pragma once
#include <string>

#include "host/image/picture.h"
#include "host/outputs/output_file.h"

enum class PngCompression { fast, small };

// Writes `picture` as an 8-bit RGB PNG into `file`, whose pixels are `pixel_aspect` (width :
// height) in shape, recorded so that viewers which honour it show the intended shape. Throws
// HostError (74) when writing failed.
void write_png(OutputFile& file, const Picture& picture, Ratio pixel_aspect,
               PngCompression compression);

// Creates `path`, writes the picture and commits it.
void save_png(const std::string& path, const Picture& picture, Ratio pixel_aspect,
              PngCompression compression);
