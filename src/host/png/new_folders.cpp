/*
 * Makes output folders on request and remembers which ones it made, so that destruction removes
 * those and leaves alone the folders it merely found, unless keep() has emptied the lists first.
 */
#include "host/png/new_folders.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "host/console/signals.h"
#include "host/core/exit_status.h"
#include "host/core/host_error.h"
#include "host/outputs/file_system.h"
#include "host/outputs/output_target.h"

NewFolders::~NewFolders() {
    // Newest first, so a folder made inside an earlier one goes before its parent; rmdir refuses a
    // folder that still holds something.
    for (auto folder = made_.rbegin(); folder != made_.rend(); ++folder) {
        ::rmdir(folder->c_str());
    }
}

void NewFolders::keep() {
    made_.clear();
    strays_.clear();
}

bool NewFolders::make(const std::string& folder) {
    return make_for(folder, folder);
}

bool NewFolders::make_for(const std::string& folder, const std::string& output) {
    {
        const AtOnceHeld held; // made and registered in one step
        if (make_folder(folder)) {
            made_.push_back(folder);
            strays_.emplace_back(Stray::Kind::empty_folder, folder);
            return true;
        }
    }
    const int error = errno;
    struct stat info {};
    // stat follows links, so a link to a folder counts as a folder; a dangling link fails here and
    // is reported with the mkdir error.
    if (error == EEXIST && ::stat(folder.c_str(), &info) == 0) {
        if (!S_ISDIR(info.st_mode)) {
            throw HostError{EXIT_CANNOT_CREATE, output + ": " + folder + " is not a folder"};
        }
        return false;
    }
    throw HostError{EXIT_CANNOT_CREATE, output + ": " + why_cannot_make(folder, error)};
}

const std::string& NewFolders::make_folder_of(const std::string& path) {
    make_for(folder_of(path), path);
    return path;
}
