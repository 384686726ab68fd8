#include "host/outputs/output_target.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "host/core/exit_status.h"
#include "host/core/host_error.h"

namespace {
// As many links in a row as the kernel follows itself.
constexpr int MOST_LINKS = 40;
constexpr size_t RANDOM_PART = 6; // the XXXXXX of mkstemp

[[noreturn]] void cannot_be_output(const std::string& path, const std::string& reason) {
    throw HostError{EXIT_CANNOT_CREATE, path + ": " + reason};
}

std::string joined(const std::string& folder, const std::string& name) {
    return folder == "/" ? "/" + name : folder + "/" + name;
}

// What the kernel will not follow (with fs.protected_symlinks): a link in a sticky folder
// that all may write, owned by neither the folder's owner nor the one who follows it. Such a
// link could point anywhere its owner liked.
bool shared_folder_forbids(const std::string& link, const struct stat& link_info) {
    struct stat folder {};
    if (::stat(folder_of(link).c_str(), &folder) != 0) {
        return false;
    }
    const bool shared = (folder.st_mode & (S_ISVTX | S_IWOTH)) == (S_ISVTX | S_IWOTH);
    return shared && link_info.st_uid != folder.st_uid && link_info.st_uid != ::geteuid();
}

// Follows the symbolic links that `path` names, one after the other, to the name where they
// end (which need not be there). False on a loop. With `original`, a link that the kernel would
// refuse to follow is refused (HostError 73, naming `original`).
bool follow_links(std::string& path, const std::string* original = nullptr) {
    for (int hops = 0; hops < MOST_LINKS; ++hops) {
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
            return true;
        }
        if (original != nullptr && shared_folder_forbids(path, info)) {
            cannot_be_output(
                *original, (path == *original ? std::string() : path + ": ") +
                               "a link of another user's in a shared sticky folder; not followed");
        }
        std::string target(PATH_MAX, '\0');
        const ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
        if (length < 0) {
            return true;
        }
        target.resize(static_cast<size_t>(length));
        path = target.front() == '/' ? target : joined(folder_of(path), target);
    }
    return false;
}
} // namespace

std::string end_of_links(const std::string& path) {
    std::string end = path;
    follow_links(end);
    return end;
}

std::string folder_of(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string name_of(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

OutputTarget find_output_target(const std::string& path) {
    struct stat seen {};
    if (::stat(path.c_str(), &seen) != 0) {
        if (errno != ENOENT) {
            cannot_be_output(path, std::strerror(errno));
        }
        std::string end = path;
        if (!follow_links(end, &path)) {
            cannot_be_output(path, std::strerror(ELOOP));
        }
        return {OutputTarget::Kind::absent, end};
    }
    if (S_ISDIR(seen.st_mode)) {
        cannot_be_output(path, "is a directory");
    }
    std::string end = path;
    const bool ended = follow_links(end, &path);
    if (!S_ISREG(seen.st_mode)) {
        return {OutputTarget::Kind::in_place, path};
    }
    struct stat at_end {};
    if (!ended || ::stat(end.c_str(), &at_end) != 0 || at_end.st_dev != seen.st_dev ||
        at_end.st_ino != seen.st_ino) {
        // A link that the kernel follows by other means than its text (/proc/self/fd/N to a
        // file removed since): the file can only be reached through it.
        return {OutputTarget::Kind::in_place, path};
    }
    return {OutputTarget::Kind::regular, end, seen.st_mode & 07777, seen.st_uid, seen.st_gid};
}

std::string temporary_beside(const std::string& path, const std::string& tag) {
    const std::string folder = folder_of(path);
    std::string name = name_of(path);
    long longest = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    if (longest <= 0) {
        longest = NAME_MAX;
    }
    const size_t room = static_cast<size_t>(longest) - tag.size() - RANDOM_PART;
    if (name.size() > room) {
        name.resize(room);
        // No half of a UTF-8 character at the cut.
        while (!name.empty() && (static_cast<unsigned char>(name.back()) & 0xC0) == 0x80) {
            name.pop_back();
        }
        if (!name.empty() && static_cast<unsigned char>(name.back()) >= 0xC0) {
            name.pop_back();
        }
    }
    const std::string temporary = name + tag + std::string(RANDOM_PART, 'X');
    return path.find('/') == std::string::npos ? temporary : joined(folder, temporary);
}

FileIdentity identity_of(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0) {
        return {true, info.st_dev, info.st_ino, {}};
    }
    const std::string end = end_of_links(path);
    if (char* folder = ::realpath(folder_of(end).c_str(), nullptr)) {
        const std::string absolute = joined(folder, name_of(end));
        std::free(folder);
        return {false, 0, 0, absolute};
    }
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(end, error);
    return {false, 0, 0,
            (error ? std::filesystem::path(end) : absolute).lexically_normal().string()};
}
