/*
 * Reads back PNG pictures, Y4M recordings and frame hash lists, so that tests can compare them
 * with expected values. PNG and Y4M pixels come out in one layout, 0x00RRGGBB, and can be compared
 * word by word. read_y4m checks a recording and notes its path and header length;
 * Y4mStream::frame_rgb opens the file again and finds a frame by them, so the file must still be
 * there. An unreadable picture or recording gives an empty optional, an unreadable hash list an
 * empty vector.
 */
#include "media_files.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <png.h>
#include <sstream>
#include <sys/stat.h>

std::optional<Image> read_png(const std::string& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        return std::nullopt;
    }
    image.format = PNG_FORMAT_BGRA;
    Image result;
    result.width = static_cast<int>(image.width);
    result.height = static_cast<int>(image.height);
    result.pixels.resize(static_cast<size_t>(result.width) * result.height);
    if (!png_image_finish_read(&image, nullptr, result.pixels.data(), 0, nullptr)) {
        return std::nullopt;
    }
    // The fourth byte of each pixel is alpha, which must go: 0xFF336699 becomes 0x00336699, the
    // form that picture_hash and crt_picture's colours are compared in.
    for (uint32_t& p : result.pixels) {
        p &= 0xFFFFFF;
    }
    // The simplified API does not report pHYs; read it with the full one.
    FILE* file = std::fopen(path.c_str(), "rb");
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports errors by jumping back to this setjmp. The pixels are already read by then,
    // so a failure here only leaves the physical aspect unset.
    if (file != nullptr && png != nullptr && info != nullptr && !setjmp(png_jmpbuf(png))) {
        png_init_io(png, file);
        png_read_info(png, info);
        png_uint_32 x = 0;
        png_uint_32 y = 0;
        int unit = 0;
        if (png_get_pHYs(png, info, &x, &y, &unit)) {
            result.has_physical_aspect = true;
            result.pixels_per_unit_x = x;
            result.pixels_per_unit_y = y;
        }
    }
    png_destroy_read_struct(&png, &info, nullptr);
    if (file != nullptr) {
        std::fclose(file);
    }
    return result;
}

std::optional<Y4mStream> read_y4m(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    Y4mStream stream;
    stream.path = path;
    if (!std::getline(in, stream.header) || stream.header.rfind("YUV4MPEG2 ", 0) != 0) {
        return std::nullopt;
    }
    // getline dropped the newline, which still counts in file offsets.
    stream.header_bytes = stream.header.size() + 1;
    std::istringstream fields(stream.header);
    std::string field;
    while (fields >> field) {
        if (field[0] == 'W') {
            stream.width = std::stoi(field.substr(1));
        } else if (field[0] == 'H') {
            stream.height = std::stoi(field.substr(1));
        }
    }
    if (stream.width <= 0 || stream.height <= 0) {
        return std::nullopt;
    }
    struct stat info {};
    ::stat(path.c_str(), &info);
    // A frame is the six bytes "FRAME\n" and three full-size planes: at 320x400, 6 + 3 * 128000 =
    // 384006 bytes.
    const size_t frame_bytes = 6 + static_cast<size_t>(stream.width) * stream.height * 3;
    const size_t body = static_cast<size_t>(info.st_size) - stream.header_bytes;
    stream.frames = static_cast<int64_t>(body / frame_bytes);
    stream.whole = body % frame_bytes == 0;
    // Every frame must start with its marker.
    for (int64_t n = 0; n < stream.frames; ++n) {
        // The file size alone gives only a likely count. A missing marker cuts the count to the
        // frames before it.
        in.seekg(static_cast<std::streamoff>(stream.header_bytes + n * frame_bytes));
        char marker[6];
        if (!in.read(marker, 6) || std::string(marker, 6) != "FRAME\n") {
            stream.whole = false;
            stream.frames = n;
            break;
        }
    }
    return stream;
}

std::vector<uint32_t> Y4mStream::frame_rgb(int64_t n) const {
    const size_t plane = static_cast<size_t>(width) * height;
    const size_t frame_bytes = 6 + plane * 3;
    std::ifstream in(path, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(header_bytes + n * frame_bytes + 6));
    std::vector<unsigned char> yuv(plane * 3);
    in.read(reinterpret_cast<char*>(yuv.data()), static_cast<std::streamsize>(yuv.size()));
    std::vector<uint32_t> rgb(plane);
    const auto clamp = [](double v) {
        return static_cast<uint32_t>(std::clamp(std::lround(v), 0L, 255L));
    };
    // Luma 16 to 235 is stretched to 0 to 255, and chroma is centred on 128. Y 235 with both
    // chroma at 128 gives white; Y 235 with V 240 puts red near 434, hence the clamp.
    for (size_t i = 0; i < plane; ++i) {
        const double y = (yuv[i] - 16) * 255.0 / 219.0;
        const double u = (yuv[plane + i] - 128) * 255.0 / 224.0;
        const double v = (yuv[2 * plane + i] - 128) * 255.0 / 224.0;
        const double r = y + 1.402 * v;
        const double g = y - 0.344136 * u - 0.714136 * v;
        const double b = y + 1.772 * u;
        rgb[i] = clamp(r) << 16 | clamp(g) << 8 | clamp(b);
    }
    return rgb;
}

uint64_t picture_hash(const std::vector<uint32_t>& pixels) {
    uint64_t hash = 0xcbf29ce484222325ull;
    for (uint32_t word : pixels) {
        for (int byte = 0; byte < 4; ++byte) {
            // Shifting takes the low byte first whatever the host's byte order; the product wraps
            // modulo 2^64, as FNV needs.
            hash = (hash ^ (word & 0xFF)) * 0x100000001b3ull;
            word >>= 8;
        }
    }
    return hash;
}

std::vector<uint64_t> read_frame_hashes(const std::string& path) {
    std::ifstream in(path);
    std::vector<uint64_t> hashes;
    long long index = 0;
    std::string hash;
    // The index is read only to step over it, so gaps in the numbering go unnoticed here.
    while (in >> index >> hash) {
        hashes.push_back(std::stoull(hash, nullptr, 16));
    }
    return hashes;
}
