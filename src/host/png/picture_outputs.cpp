#include "host/png/picture_outputs.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

#include "host/core/exit_status.h"
#include "host/core/host_error.h"
#include "host/outputs/output_target.h"
#include "host/png/png_file.h"

Picture picture_at_size(const ScanOut& picture, std::optional<PixelSize> size) {
    return scale_nearest(picture, size.value_or(PixelSize{picture.width, picture.height}));
}

void write_screenshot(OutputFile& file, const ScanOut& picture, std::optional<PixelSize> size,
                      Ratio aspect) {
    const Picture sized = picture_at_size(picture, size);
    write_png(file, sized, sample_aspect({sized.width, sized.height}, aspect),
              PngCompression::small);
}

void save_screenshot(const std::string& path, const ScanOut& picture, std::optional<PixelSize> size,
                     Ratio aspect) {
    OutputFile file(path);
    write_screenshot(file, picture, size, aspect);
    file.commit();
}

Screenshots::Screenshots(std::vector<Screenshot> wanted, std::optional<PixelSize> size,
                         Ratio aspect, NewFolders& folders)
    : size_(size), aspect_(aspect) {
    for (Screenshot& shot : wanted) {
        auto file = std::make_unique<OutputFile>(folders.make_folder_of(shot.path));
        pending_.push_back({std::move(shot), std::move(file)});
    }
}

void Screenshots::take(const ScanOut& picture) {
    for (Pending& shot : pending_) {
        if (shot.wanted.scan_out != picture.index || shot.taken) {
            continue;
        }
        write_screenshot(*shot.file, picture, size_, aspect_);
        shot.file->finish();
        shot.taken = true;
    }
}

std::string Screenshots::missing(int64_t scan_outs) const {
    for (const Pending& shot : pending_) {
        if (!shot.taken) {
            return shot.wanted.path + " not written: the show made " + std::to_string(scan_outs) +
                   " scan-outs, so there is no scan-out " + std::to_string(shot.wanted.scan_out);
        }
    }
    return {};
}

void Screenshots::finish() {
    for (Pending& shot : pending_) {
        if (!shot.taken) {
            shot.file->abandon();
        }
    }
}

void Screenshots::commit() {
    for (Pending& shot : pending_) {
        if (shot.taken) {
            shot.file->commit();
        }
    }
}

bool is_picture_name(const std::string& name) {
    const size_t digits = name.find_first_not_of("0123456789");
    return digits != std::string::npos && digits >= 5 && name.substr(digits) == ".png";
}

PngDirectory::PngDirectory(std::string directory, std::optional<PixelSize> size, Ratio aspect,
                           NewFolders& folders)
    : directory_(std::move(directory)), size_(size), aspect_(aspect) {
    folders.make(directory_);
    std::string pattern = directory_ + "/.partial-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
        // The pictures are made in a work folder inside it, no concern of the user's.
        throw HostError{EXIT_CANNOT_CREATE,
                        directory_ + ": " + why_cannot_make(directory_ + "/00000.png", errno)};
    }
    work_ = pattern;
}

PngDirectory::~PngDirectory() {
    if (work_.empty()) {
        return;
    }
    for (const std::string& name : names_) {
        ::unlink((work_ + "/" + name).c_str());
    }
    ::rmdir(work_.c_str());
}

void PngDirectory::take(const ScanOut& picture) {
    char name[32];
    std::snprintf(name, sizeof name, "%05lld.png", static_cast<long long>(picture.index));
    const Picture sized = picture_at_size(picture, size_);
    try {
        save_png(work_ + "/" + name, sized, sample_aspect({sized.width, sized.height}, aspect_),
                 PngCompression::fast);
    } catch (HostError& failure) {
        // The folder was writable when the run began: a frame it no longer takes is a
        // failed write of this output, not a file that could not be made.
        if (failure.status == EXIT_CANNOT_CREATE) {
            failure.status = EXIT_WRITE_FAILED;
        }
        // Said of the user's folder, not of the work folder inside it.
        struct stat work {};
        if (::stat(work_.c_str(), &work) != 0) {
            failure.message = directory_ +
                              ": the pictures written so far were taken away during "
                              "the run (" +
                              name + " could not be written)";
        }
        for (size_t at; (at = failure.message.find(work_)) != std::string::npos;) {
            failure.message.replace(at, work_.size(), directory_);
        }
        throw;
    }
    names_.push_back(name);
}

void PngDirectory::commit() {
    std::vector<std::string> earlier;
    if (DIR* folder = ::opendir(directory_.c_str())) {
        while (const dirent* entry = ::readdir(folder)) {
            if (is_picture_name(entry->d_name)) {
                earlier.push_back(entry->d_name);
            }
        }
        ::closedir(folder);
    }
    for (const std::string& name : names_) {
        if (std::rename((work_ + "/" + name).c_str(), (directory_ + "/" + name).c_str()) != 0) {
            throw HostError{EXIT_WRITE_FAILED,
                            directory_ + "/" + name + ": " + std::strerror(errno)};
        }
    }
    const std::set<std::string> made(names_.begin(), names_.end());
    names_.clear();
    for (const std::string& name : earlier) {
        if (made.count(name) == 0) {
            ::unlink((directory_ + "/" + name).c_str());
        }
    }
    ::rmdir(work_.c_str());
    work_.clear();
    if (!earlier.empty()) {
        warn(directory_ + ": cleared the " + std::to_string(earlier.size()) +
             " pictures (NNNNN.png) of an earlier run");
    }
}
