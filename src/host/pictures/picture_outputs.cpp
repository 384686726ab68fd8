/*
 * Turns scan-outs into PNG files in two ways: chosen ones into files made up front, or each one
 * into a numbered file of a directory. Both scale the picture first and take the pixel shape from
 * the scaled size, so that the image still fills the display aspect. A chosen scan-out's file is
 * committed as soon as it is written; `finish` abandons those whose scan-out never came.
 */
#include "host/pictures/picture_outputs.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "host/exit_status.h"
#include "host/host_error.h"
#include "host/pictures/png_file.h"

Picture picture_at_size(const ScanOut& picture, std::optional<PixelSize> size) {
    return scale_nearest(picture, size.value_or(PixelSize{picture.width, picture.height}));
}

Screenshots::Screenshots(std::vector<Screenshot> wanted, std::optional<PixelSize> size,
                         Ratio aspect)
    : size_(size), aspect_(aspect) {
    for (Screenshot& shot : wanted) {
        // Made before `shot` is moved from, since it needs the path.
        auto file = std::make_unique<OutputFile>(shot.path);
        pending_.push_back({std::move(shot), std::move(file)});
    }
}

void Screenshots::take(const ScanOut& picture) {
    // Index 9 means ten scan-outs so far, the count the warning in `finish` gives.
    scan_outs_ = picture.index + 1;
    for (Pending& shot : pending_) {
        // An empty `file` marks a screenshot already saved. The loop goes on after a match, as two
        // screenshots may want the same scan-out.
        if (shot.wanted.scan_out != picture.index || !shot.file) {
            continue;
        }
        const Picture sized = picture_at_size(picture, size_);
        const Ratio pixel_aspect = sample_aspect({sized.width, sized.height}, aspect_);
        write_png(*shot.file, sized, pixel_aspect, PngCompression::small);
        shot.file->commit();
        shot.file.reset();
    }
}

void Screenshots::finish() {
    for (Pending& shot : pending_) {
        if (shot.file) {
            warn("the show made " + std::to_string(scan_outs_) + " scan-outs, so there is no " +
                 std::to_string(shot.wanted.scan_out) + "; " + shot.wanted.path + " not written");
            shot.file->abandon();
            shot.file.reset();
        }
    }
}

PngDirectory::PngDirectory(std::string directory, std::optional<PixelSize> size, Ratio aspect)
    : directory_(std::move(directory)), size_(size), aspect_(aspect) {
    struct stat info {};
    if (::stat(directory_.c_str(), &info) != 0) {
        // Makes the last folder only: a missing parent is an error.
        if (::mkdir(directory_.c_str(), 0777) != 0) {
            throw HostError{EXIT_CANNOT_CREATE, directory_ + ": " + std::strerror(errno)};
        }
    } else if (!S_ISDIR(info.st_mode)) {
        throw HostError{EXIT_CANNOT_CREATE, directory_ + ": not a directory"};
    }
    // Making a file in a directory takes both write and search permission.
    if (::access(directory_.c_str(), W_OK | X_OK) != 0) {
        throw HostError{EXIT_CANNOT_CREATE, directory_ + ": " + std::strerror(errno)};
    }
}

void PngDirectory::take(const ScanOut& picture) {
    char name[32];
    // Index 7 gives "/00007.png"; five digits are the least, so 123456 keeps all six.
    std::snprintf(name, sizeof name, "/%05lld.png", static_cast<long long>(picture.index));
    const Picture sized = picture_at_size(picture, size_);
    try {
        save_png(directory_ + name, sized, sample_aspect({sized.width, sized.height}, aspect_),
                 PngCompression::fast);
    } catch (HostError& failure) {
        // The directory was writable when the run began: a frame it no longer takes is a
        // failed write of this output, not a file that could not be made.
        failure.status = EXIT_WRITE_FAILED;
        // Passes on the same exception, caught by reference, with its new status.
        throw;
    }
}
