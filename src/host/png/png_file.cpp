#include "host/png/png_file.h"

#include <csetjmp>
#include <exception>
#include <png.h>
#include <vector>
#include <zlib.h>

#include "host/core/exit_status.h"
#include "host/core/host_error.h"

namespace {
// libpng is C: an exception must not pass through it, so the file's is kept here while
// libpng unwinds by its own means, and thrown again once it is out.
struct PngSink {
    OutputFile* file;
    std::exception_ptr failure;
};

void write_to_output(png_structp png, png_bytep data, png_size_t length) {
    auto* sink = static_cast<PngSink*>(png_get_io_ptr(png));
    try {
        sink->file->write(data, length);
    } catch (...) {
        sink->failure = std::current_exception();
    }
    // Outside the handler: a longjmp must not leave one.
    if (sink->failure) {
        png_error(png, "write failed");
    }
}

void flush_nothing(png_structp) {}

void quiet_warning(png_structp, png_const_charp) {}

// write_png reports the failure in its own words.
[[noreturn]] void quiet_error(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}

// What one encoding needs; the row buffer is the caller's.
struct PngJob {
    png_structp png;
    png_infop info;
    PngSink* sink;
    const Picture* picture;
    Ratio pixel_aspect;
    PngCompression compression;
    png_byte* row; // room for one row of RGB bytes
};

void encode(const PngJob& job) {
    png_structp png = job.png;
    png_infop info = job.info;
    const Picture& picture = *job.picture;
    png_set_write_fn(png, job.sink, write_to_output, flush_nothing);
    png_set_compression_level(png, job.compression == PngCompression::fast ? Z_BEST_SPEED
                                                                           : Z_BEST_COMPRESSION);
    if (job.compression == PngCompression::fast) {
        png_set_filter(png, 0, PNG_FILTER_SUB);
    }
    png_set_IHDR(png, info, static_cast<png_uint_32>(picture.width),
                 static_cast<png_uint_32>(picture.height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (job.pixel_aspect.num != job.pixel_aspect.den) {
        // pHYs counts pixels per unit: narrow pixels are many per unit across.
        png_set_pHYs(png, info, static_cast<png_uint_32>(job.pixel_aspect.den),
                     static_cast<png_uint_32>(job.pixel_aspect.num), PNG_RESOLUTION_UNKNOWN);
    }
    png_write_info(png, info);
    png_byte* row = job.row;
    for (int y = 0; y < picture.height; ++y) {
        const uint32_t* in = picture.pixels.data() + static_cast<size_t>(y) * picture.width;
        for (int x = 0; x < picture.width; ++x) {
            row[static_cast<size_t>(x) * 3] = static_cast<png_byte>(in[x] >> 16);
            row[static_cast<size_t>(x) * 3 + 1] = static_cast<png_byte>(in[x] >> 8);
            row[static_cast<size_t>(x) * 3 + 2] = static_cast<png_byte>(in[x]);
        }
        png_write_row(png, row);
    }
    png_write_end(png, nullptr);
}

// The one place libpng's longjmp returns to. Nothing lives across the setjmp but the argument,
// which never changes, and the frames it unwinds hold no C++ objects: the buffer and the
// structures belong to the caller.
bool encode_or_fail(const PngJob& job) {
    if (setjmp(png_jmpbuf(job.png))) {
        return false;
    }
    encode(job);
    return true;
}

// False when libpng gave up; the sink's failure then says why, if it was the file's.
bool encode_png(PngSink& sink, const Picture& picture, Ratio pixel_aspect,
                PngCompression compression) {
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, quiet_error, quiet_warning);
    if (png == nullptr) {
        return false;
    }
    png_infop info = png_create_info_struct(png);
    std::vector<png_byte> row(static_cast<size_t>(picture.width) * 3);
    const bool written = info != nullptr && encode_or_fail({png, info, &sink, &picture,
                                                            pixel_aspect, compression, row.data()});
    png_destroy_write_struct(&png, &info);
    return written;
}
} // namespace

void write_png(OutputFile& file, const Picture& picture, Ratio pixel_aspect,
               PngCompression compression) {
    PngSink sink{&file, {}};
    if (!encode_png(sink, picture, pixel_aspect, compression)) {
        if (sink.failure) {
            std::rethrow_exception(sink.failure);
        }
        throw HostError{EXIT_WRITE_FAILED, file.path() + ": cannot write the PNG"};
    }
}

void save_png(const std::string& path, const Picture& picture, Ratio pixel_aspect,
              PngCompression compression) {
    OutputFile file(path);
    write_png(file, picture, pixel_aspect, compression);
    file.commit();
}
