/*
 * Decides, before anything is written, what an output path really leads to: a regular file to
 * replace, a name still free, or something to write in place. Links are followed by hand, one at a
 * time, so that the final name is known and a link in a shared sticky folder can be refused. From
 * that final name come the temporary name beside it and, for telling whether two paths mean the
 * same output, an identity that also works for files not made yet.
 */
#include "host/outputs/output_target.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "host/core/exit_status.h"
#include "host/core/host_error.h"
#include "host/outputs/file_system.h"
#include "host/outputs/standard_output.h"

namespace {
// As many links in a row as the kernel follows itself.
constexpr int MOST_LINKS = 40;
constexpr size_t RANDOM_PART = 6; // the XXXXXX of mkstemp

[[noreturn]] void cannot_be_output(const std::string& path, const std::string& reason) {
    throw HostError{EXIT_CANNOT_CREATE, path + ": " + reason};
}

// The root already ends in its separator, so "/" and "out" give "/out" and not "//out".
std::string joined(const std::string& folder, const std::string& name) {
    return folder == "/" ? "/" + name : folder + "/" + name;
}

// Follows the symbolic links that `path` names, one after the other, to the name where they
// end (which need not be there). False on a loop. With `original`, a link that the kernel would
// refuse to follow is refused (HostError 73, naming `original`).
bool follow_links(std::string& path, const std::string* original = nullptr) {
    for (int hops = 0; hops < MOST_LINKS; ++hops) {
        struct stat info {};
        // A name that is not there ends the walk as well, so a dangling link leads to the file it
        // would create.
        if (!link_status(path, info) || !is_link(info)) {
            return true;
        }
        if (original != nullptr && shared_folder_forbids_link(folder_of(path), info)) {
            cannot_be_output(
                *original, (path == *original ? std::string() : path + ": ") +
                               "a link of another user's in a shared sticky folder; not followed");
        }
        const std::optional<std::string> target = link_text(path);
        if (!target) {
            return true;
        }
        // A relative target counts from the link's own folder, not the current one: "out/a"
        // pointing to "../b" becomes "out/../b".
        path = is_absolute(*target) ? *target : joined(folder_of(path), *target);
    }
    return false;
}
} // namespace

std::string end_of_links(const std::string& path) {
    std::string end = path;
    // The result is ignored: on a loop, `end` is whatever name the walk had reached when it gave
    // up.
    follow_links(end);
    return end;
}

std::string folder_of(const std::string& path) {
    const size_t slash = path.find_last_of(PATH_SEPARATORS);
    if (slash == std::string::npos) {
        return ".";
    }
    // "/out" lies in "/", where cutting at the slash would leave an empty text.
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string name_of(const std::string& path) {
    const size_t slash = path.find_last_of(PATH_SEPARATORS);
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string why_cannot_make(const std::string& path, int error) {
    const auto shown = [](const std::string& folder) {
        return folder == "." ? std::string("the current folder") : "the folder " + folder;
    };
    if (error == ENOENT || error == ENOTDIR) {
        // The outermost folder that is missing is the one to make first.
        std::string missing;
        // Walks outwards until a folder exists. For "a/b/out" with neither folder there, `missing`
        // is first "a/b", then "a", and "a" is reported.
        for (std::string folder = folder_of(path); folder != "." && folder != "/";
             folder = folder_of(folder)) {
            struct stat info {};
            if (::stat(folder.c_str(), &info) != 0) {
                missing = folder;
            } else if (!S_ISDIR(info.st_mode)) {
                return folder + " is not a folder";
            } else {
                break;
            }
        }
        if (!missing.empty()) {
            return shown(missing) + " does not exist";
        }
    }
    if (error == EACCES || error == EPERM || error == EROFS) {
        return "cannot write in " + shown(folder_of(path)) + ": " + std::strerror(error);
    }
    return std::strerror(error);
}

OutputTarget find_output_target(const std::string& path) {
    if (names_standard_output(path)) {
        return {OutputTarget::Kind::in_place, path};
    }
    struct stat seen {};
    // stat follows links, so ENOENT means either that nothing has this name or that a link
    // dangles; follow_links then finds the name to create.
    if (::stat(path.c_str(), &seen) != 0) {
        if (errno == ENOTDIR) {
            cannot_be_output(path, why_cannot_make(path, errno));
        }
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
    // Done before the kind is looked at, so a forbidden link is refused even when it leads to a
    // device or a FIFO.
    std::string end = path;
    const bool ended = follow_links(end, &path);
    if (!S_ISREG(seen.st_mode)) {
        return {OutputTarget::Kind::in_place, path};
    }
    struct stat at_end {};
    // The name found by reading the links must be the very file that the kernel reached, by device
    // and file number; otherwise a rename onto `end` would replace something else.
    if (!ended || ::stat(end.c_str(), &at_end) != 0 || at_end.st_dev != seen.st_dev ||
        at_end.st_ino != seen.st_ino) {
        // A link that the kernel follows by other means than its text (/proc/self/fd/N to a
        // file removed since): the file can only be reached through it.
        return {OutputTarget::Kind::in_place, path};
    }
    // The mask drops the file type and keeps the permission, set-ID and sticky bits: 0100644
    // becomes 0644.
    return {OutputTarget::Kind::regular, end, static_cast<mode_t>(seen.st_mode & 07777),
            seen.st_uid, seen.st_gid};
}

std::string temporary_beside(const std::string& path, const std::string& tag) {
    const std::string folder = folder_of(path);
    std::string name = name_of(path);
    // Room is left for the tag and the random part: with a limit of 255 and the tag ".partial-"
    // the name keeps at most 240 bytes.
    const size_t room = longest_name_in(folder) - tag.size() - RANDOM_PART;
    if (name.size() > room) {
        name.resize(room);
        // No half of a UTF-8 character at the cut.
        while (!name.empty() && (static_cast<unsigned char>(name.back()) & 0xC0) == 0x80) {
            name.pop_back();
        }
        // With its continuation bytes gone, the lead byte goes too, so a multibyte character that
        // ends at the cut is dropped whole.
        if (!name.empty() && static_cast<unsigned char>(name.back()) >= 0xC0) {
            name.pop_back();
        }
    }
    const std::string temporary = name + tag + std::string(RANDOM_PART, 'X');
    // A bare name stays bare, without the "./" that joining it to its folder would add.
    return path.find_first_of(PATH_SEPARATORS) == std::string::npos ? temporary
                                                                    : joined(folder, temporary);
}

FileIdentity identity_of(const std::string& path) {
    if (names_standard_output(path)) {
        // Asks the open descriptor, so output redirected to a file has the same identity as that
        // file named by its path.
        if (const std::optional<FileNumber> number = file_number_of(STDOUT_FILENO)) {
            return {true, number->device, number->file, {}};
        }
        return {false, 0, 0, path};
    }
    if (const std::optional<FileNumber> number = file_number(path)) {
        return {true, number->device, number->file, {}};
    }
    // A file not there yet has no number, so its folder's real path and its name stand for it; two
    // spellings of one folder then agree.
    const std::string end = end_of_links(path);
    if (const std::optional<std::string> folder = real_folder(folder_of(end))) {
        return {false, 0, 0, joined(*folder, name_of(end))};
    }
    // The folder is missing too, so the path is tidied as text alone: "a/../b" becomes "b" under
    // the current folder. The error code keeps `absolute` from throwing.
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(end, error);
    return {false, 0, 0,
            (error ? std::filesystem::path(end) : absolute).lexically_normal().string()};
}
