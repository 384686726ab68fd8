/*
 * Writes scan-outs as PNG files, either chosen ones to paths of their own or all of them into one
 * directory. Both outputs claim their places on construction, write pictures as scan-outs arrive,
 * and hand the results over in stage(), where the final names are settled together with the run's
 * other outputs. The directory output keeps its pictures in a work folder until then, and uses the
 * naming helpers to tell which files already there a run could have written.
 */
#include "host/png/picture_outputs.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

#include "host/console/signals.h"
#include "host/core/exit_status.h"
#include "host/core/host_error.h"
#include "host/core/show_length.h"
#include "host/outputs/file_system.h"
#include "host/outputs/output_target.h"
#include "host/png/png_file.h"

Picture picture_at_size(const ScanOut& picture, std::optional<PixelSize> size) {
    return scale_nearest(picture, size.value_or(PixelSize{picture.width, picture.height}));
}

void write_screenshot(OutputFile& file, const ScanOut& picture, std::optional<PixelSize> size,
                      Ratio aspect) {
    // The pixel shape is worked out from the scaled size, not the card's, so the PNG still fills
    // the display aspect after scaling.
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
        // The path is read here, before the next line moves `shot` away.
        auto file = std::make_unique<OutputFile>(folders.make_folder_of(shot.path));
        pending_.push_back({std::move(shot), std::move(file)});
    }
}

void Screenshots::take(const ScanOut& picture) {
    for (Pending& shot : pending_) {
        // The search goes on after a match, since several files may ask for the same scan-out. A
        // shot already taken is skipped if its index comes again, because its file is finished.
        if (shot.wanted.scan_out != picture.index || shot.taken) {
            continue;
        }
        write_screenshot(*shot.file, picture, size_, aspect_);
        shot.file->finish();
        shot.taken = true;
    }
}

// Names just the first shot not taken. Scan-outs count from 0, so a show of 100 has none numbered
// 100.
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

void Screenshots::stage(AllOrNone& all) {
    for (Pending& shot : pending_) {
        if (shot.taken) {
            shot.file->stage(all);
        }
    }
}

bool is_picture_name(const std::string& name) {
    // The position of the first non-digit is also the number of leading digits: "00012.png" gives
    // 5 and passes, "0012.png" gives 4 and fails, and a name of digits alone gives npos.
    const size_t digits = name.find_first_not_of("0123456789");
    return digits != std::string::npos && digits >= 5 && name.substr(digits) == ".png";
}

std::string picture_name(int64_t index) {
    char name[32];
    std::snprintf(name, sizeof name, "%05lld.png", static_cast<long long>(index));
    return name;
}

bool is_picture_before(const std::string& name, int64_t count) {
    // Twenty characters less ".png" leave at most 16 digits, which strtoll can hold without
    // overflow.
    if (!is_picture_name(name) || name.size() > 20) {
        return false;
    }
    const long long index = std::strtoll(name.c_str(), nullptr, 10);
    // Writing the number out again rejects extra zeros: "000042.png" reads as 42, whose name is
    // "00042.png", so that file is not taken for a run's picture.
    return index < count && picture_name(index) == name;
}

namespace {
// The names of DIR's entries, with `keep` deciding which.
template <class Keep> std::vector<std::string> entries_of(const std::string& directory, Keep keep) {
    std::vector<std::string> found;
    // A folder that cannot be opened yields an empty list, not an error.
    if (DIR* folder = ::opendir(directory.c_str())) {
        while (const dirent* entry = ::readdir(folder)) {
            if (keep(std::string(entry->d_name))) {
                found.push_back(entry->d_name);
            }
        }
        ::closedir(folder);
    }
    return found;
}
} // namespace

PngDirectory::PngDirectory(std::string directory, std::optional<PixelSize> size, Ratio aspect,
                           NewFolders& folders)
    : directory_(std::move(directory)), size_(size), aspect_(aspect) {
    folders.make(directory_);
    // What stands under a picture's name must be replaceable at the end: found out now.
    for (const std::string& name : entries_of(directory_, [](const std::string& name) {
             return is_picture_before(name, SHOW_SCAN_OUTS);
         })) {
        const std::string path = directory_ + "/" + name;
        struct stat info {};
        if (!link_status(path, info)) {
            continue;
        }
        if (S_ISDIR(info.st_mode)) {
            throw HostError{EXIT_CANNOT_CREATE, path + ": is a directory, where a picture goes"};
        }
        if (sticky_folder_forbids(directory_, info.st_uid)) {
            throw HostError{EXIT_CANNOT_CREATE,
                            path + ": cannot be replaced: another user's file in a sticky folder"};
        }
    }
    std::string pattern = directory_ + "/.partial-XXXXXX";
    // Held to the end of the constructor, so that it still covers the assignment to `work_` below.
    const AtOnceHeld held; // made and registered in one step
    if (!make_temporary_folder(pattern)) {
        // The pictures are made in a work folder inside it, no concern of the user's.
        throw HostError{EXIT_CANNOT_CREATE,
                        directory_ + ": " + why_cannot_make(directory_ + "/00000.png", errno)};
    }
    work_ = Stray(Stray::Kind::folder, pattern);
}

void PngDirectory::take(const ScanOut& picture) {
    const std::string name = picture_name(picture.index);
    const Picture sized = picture_at_size(picture, size_);
    try {
        save_png(std::string(work_.path()) + "/" + name, sized,
                 sample_aspect({sized.width, sized.height}, aspect_), PngCompression::fast);
    } catch (HostError& failure) {
        // The folder was writable when the run began: a frame it no longer takes is a
        // failed write of this output, not a file that could not be made.
        if (failure.status == EXIT_CANNOT_CREATE) {
            // The handler holds a reference, so the changes to status and message are in the
            // exception that the bare `throw` passes on.
            failure.status = EXIT_WRITE_FAILED;
        }
        // Said of the user's folder, not of the work folder inside it.
        const std::string work = work_.path();
        struct stat info {};
        if (::stat(work.c_str(), &info) != 0) {
            failure.message = directory_ + ": the pictures written so far were taken away " +
                              "during the run (" + name + " could not be written)";
        }
        // The work path begins with the directory's own path, so each replacement shortens the
        // message and the loop must end.
        for (size_t at; (at = failure.message.find(work)) != std::string::npos;) {
            failure.message.replace(at, work.size(), directory_);
        }
        throw;
    }
    // Reached only when the save succeeded, so stage() never tries to rename a picture that
    // failed.
    names_.push_back(name);
}

void PngDirectory::stage(AllOrNone& all) {
    // Reaches past a whole show when this run made more, so that earlier pictures under those
    // higher names are found too.
    const int64_t count = std::max<int64_t>(SHOW_SCAN_OUTS, static_cast<int64_t>(names_.size()));
    const std::set<std::string> made(names_.begin(), names_.end());
    // An earlier run's pictures: regular files under names a run gives them, not this run's.
    const std::vector<std::string> earlier = entries_of(directory_, [&](const std::string& name) {
        struct stat info {};
        return is_picture_before(name, count) && link_status(directory_ + "/" + name, info) &&
               S_ISREG(info.st_mode);
    });
    const std::string work = work_.path();
    for (const std::string& name : names_) {
        all.rename(work + "/" + name, directory_ + "/" + name, directory_ + "/" + name);
    }
    // `earlier` may also hold names this run made; the renames above replace those, so only the
    // rest need removing.
    for (const std::string& name : earlier) {
        if (made.count(name) == 0) {
            all.remove(directory_ + "/" + name);
        }
    }
    names_.clear();
    all.take(std::move(work_));
    if (!earlier.empty()) {
        // The callback owns copies of what it prints, so it does not depend on this object. The
        // number covers replaced and removed pictures alike: with 5 earlier pictures and 3 new
        // ones, 3 are replaced, 2 removed, and the user is told 5.
        all.after([directory = directory_, cleared = earlier.size()] {
            warn(directory + ": cleared the " + std::to_string(cleared) +
                 " pictures (NNNNN.png) of an earlier run");
        });
    }
}
