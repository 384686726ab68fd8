/*
 * Encodes a picture as 8-bit RGB through libpng into an OutputFile. libpng hands its bytes to a
 * callback; a failed write there goes through png_error and the error handler's longjmp back to
 * the setjmp in `write_png`, which frees libpng's structures and returns false. `save_png` adds
 * the opening and the commit around this.
 */
#include "host/pictures/png_file.h"

#include <csetjmp>
#include <png.h>
#include <vector>
#include <zlib.h>

namespace {
void write_to_output(png_structp png, png_bytep data, png_size_t length) {
    auto* file = static_cast<OutputFile*>(png_get_io_ptr(png));
    if (!file->write(data, length)) {
        png_error(png, "write failed");
    }
}

// Given because libpng, with a null pointer here, would use its default flush and treat the
// OutputFile as a stdio stream.
void flush_nothing(png_structp) {}

void quiet_warning(png_structp, png_const_charp) {}

// The caller reports the failure in its own words, from the file's error.
[[noreturn]] void quiet_error(png_structp png, png_const_charp) {
    // libpng's error handler must not return; the 1 makes setjmp take its failure branch.
    png_longjmp(png, 1);
}
} // namespace

bool write_png(OutputFile& file, const Picture& picture, Ratio pixel_aspect,
               PngCompression compression) {
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, quiet_error, quiet_warning);
    if (png == nullptr) {
        return false;
    }
    png_infop info = png_create_info_struct(png);
    // Declared before setjmp so that a longjmp leaves it intact.
    std::vector<png_byte> row(static_cast<size_t>(picture.width) * 3);
    // The null test comes first, so the jump point is set only when `info` was made. Any later
    // libpng error arrives here a second time, with setjmp giving non-zero.
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &file, write_to_output, flush_nothing);
    png_set_compression_level(png, compression == PngCompression::fast ? Z_BEST_SPEED
                                                                       : Z_BEST_COMPRESSION);
    if (compression == PngCompression::fast) {
        // One fixed filter spares libpng from comparing several on every row.
        png_set_filter(png, 0, PNG_FILTER_SUB);
    }
    png_set_IHDR(png, info, static_cast<png_uint_32>(picture.width),
                 static_cast<png_uint_32>(picture.height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // Square pixels need no pHYs chunk. An aspect of 5:6 is written as 6 across and 5 down.
    if (pixel_aspect.num != pixel_aspect.den) {
        // pHYs counts pixels per unit: narrow pixels are many per unit across.
        png_set_pHYs(png, info, static_cast<png_uint_32>(pixel_aspect.den),
                     static_cast<png_uint_32>(pixel_aspect.num), PNG_RESOLUTION_UNKNOWN);
    }
    png_write_info(png, info);
    for (int y = 0; y < picture.height; ++y) {
        const uint32_t* in = picture.pixels.data() + static_cast<size_t>(y) * picture.width;
        for (int x = 0; x < picture.width; ++x) {
            // The casts keep the low 8 bits, so the top byte of a pixel is dropped: 0x12345678
            // gives 0x34, 0x56, 0x78.
            row[static_cast<size_t>(x) * 3] = static_cast<png_byte>(in[x] >> 16);
            row[static_cast<size_t>(x) * 3 + 1] = static_cast<png_byte>(in[x] >> 8);
            row[static_cast<size_t>(x) * 3 + 2] = static_cast<png_byte>(in[x]);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

bool save_png(const std::string& path, const Picture& picture, Ratio pixel_aspect,
              PngCompression compression, std::string& error) {
    OutputFile file;
    if (!file.open(path)) {
        error = file.error();
        return false;
    }
    // The commit is tried only after a complete encoding, so a half-written PNG never takes the
    // final name.
    if (!write_png(file, picture, pixel_aspect, compression) || !file.commit()) {
        // libpng can fail without a file error, which leaves no text to pass on.
        error = file.error().empty() ? path + ": cannot write the PNG" : file.error();
        return false;
    }
    return true;
}
