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
        pending_.push_back({std::move(shot), std::make_unique<OutputFile>()});
    }
}

bool Screenshots::open(std::string& error) {
    for (Pending& shot : pending_) {
        if (!shot.file->open(shot.wanted.path)) {
            error = shot.file->error();
            return false;
        }
    }
    return true;
}

void Screenshots::take(const ScanOut& picture) {
    scan_outs_ = picture.index + 1;
    for (Pending& shot : pending_) {
        if (shot.wanted.scan_out != picture.index || !shot.file) {
            continue;
        }
        const Picture sized = picture_at_size(picture, size_);
        const Ratio pixel_aspect = sample_aspect({sized.width, sized.height}, aspect_);
        if (!write_png(*shot.file, sized, pixel_aspect, PngCompression::small) ||
            !shot.file->commit()) {
            throw HostError{EXIT_WRITE_FAILED, shot.file->error()};
        }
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
    : directory_(std::move(directory)), size_(size), aspect_(aspect) {}

bool PngDirectory::open(std::string& error) {
    struct stat info {};
    if (::stat(directory_.c_str(), &info) != 0) {
        if (::mkdir(directory_.c_str(), 0777) != 0) {
            error = directory_ + ": " + std::strerror(errno);
            return false;
        }
    } else if (!S_ISDIR(info.st_mode)) {
        error = directory_ + ": not a directory";
        return false;
    }
    if (::access(directory_.c_str(), W_OK | X_OK) != 0) {
        error = directory_ + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

void PngDirectory::take(const ScanOut& picture) {
    char name[32];
    std::snprintf(name, sizeof name, "/%05lld.png", static_cast<long long>(picture.index));
    const Picture sized = picture_at_size(picture, size_);
    std::string error;
    if (!save_png(directory_ + name, sized, sample_aspect({sized.width, sized.height}, aspect_),
                  PngCompression::fast, error)) {
        throw HostError{EXIT_WRITE_FAILED, error};
    }
}
