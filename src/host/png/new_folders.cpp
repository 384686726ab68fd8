#include "host/png/new_folders.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "host/console/signals.h"
#include "host/core/exit_status.h"
#include "host/core/host_error.h"
#include "host/outputs/output_target.h"

NewFolders::~NewFolders() {
    for (auto folder = made_.rbegin(); folder != made_.rend(); ++folder) {
        ::rmdir(folder->c_str());
    }
}

void NewFolders::keep() {
    made_.clear();
    strays_.clear();
}

bool NewFolders::make(const std::string& folder) {
    {
        const AtOnceHeld held; // made and registered in one step
        if (::mkdir(folder.c_str(), 0777) == 0) {
            made_.push_back(folder);
            strays_.emplace_back(Stray::Kind::empty_folder, folder);
            return true;
        }
    }
    const int error = errno;
    struct stat info {};
    if (error == EEXIST && ::stat(folder.c_str(), &info) == 0) {
        if (!S_ISDIR(info.st_mode)) {
            throw HostError{EXIT_CANNOT_CREATE, folder + ": not a directory"};
        }
        return false;
    }
    throw HostError{EXIT_CANNOT_CREATE, folder + ": " + std::strerror(error)};
}

const std::string& NewFolders::make_folder_of(const std::string& path) {
    make(folder_of(path));
    return path;
}
