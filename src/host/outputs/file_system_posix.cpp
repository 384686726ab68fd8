/*
 * Hands each request to POSIX or Linux calls and turns the answer into a bool, a descriptor or an
 * optional. No state is kept between calls, and errno stays as the failing call left it, for the
 * caller to read at once. The two checks on sticky folders answer false when the folder cannot be
 * looked at, which leaves the error to whichever call then uses it.
 */
#include "host/outputs/file_system.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

const char* const PATH_SEPARATORS = "/";

int make_temporary_file(std::string& pattern) {
    // The chosen name is written back into `pattern`. Close-on-exec is set as the file opens, so
    // no child started by another thread in between can inherit it.
    return ::mkostemp(pattern.data(), O_CLOEXEC);
}

bool make_temporary_folder(std::string& pattern) {
    return ::mkdtemp(pattern.data()) != nullptr;
}

bool make_folder(const std::string& path) {
    return ::mkdir(path.c_str(), 0777) == 0;
}

// renameat2's flags; the call fails with EINVAL where the file system does not know them.
bool rename_not_replacing(const std::string& from, const std::string& to) {
    return ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0;
}

bool rename_exchanging(const std::string& from, const std::string& to) {
    return ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_EXCHANGE) == 0;
}

bool rename_replacing(const std::string& from, const std::string& to) {
    return std::rename(from.c_str(), to.c_str()) == 0;
}

bool link_status(const std::string& path, struct stat& info) {
    return ::lstat(path.c_str(), &info) == 0;
}

bool is_link(const struct stat& info) {
    return S_ISLNK(info.st_mode);
}

std::optional<std::string> link_text(const std::string& path) {
    // readlink adds no terminating zero, so the buffer is cut to the length it returns.
    std::string target(PATH_MAX, '\0');
    const ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
    if (length < 0) {
        return std::nullopt;
    }
    target.resize(static_cast<size_t>(length));
    return target;
}

bool is_absolute(const std::string& path) {
    return !path.empty() && path.front() == '/';
}

bool shared_folder_forbids_link(const std::string& folder, const struct stat& link_info) {
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0) {
        return false;
    }
    // Both bits must be set: a folder of mode 01777 counts as shared, one of 0777 or 01755 does
    // not.
    const bool shared = (info.st_mode & (S_ISVTX | S_IWOTH)) == (S_ISVTX | S_IWOTH);
    return shared && link_info.st_uid != info.st_uid && link_info.st_uid != ::geteuid();
}

// Only the file's owner, the folder's and root may replace a file there.
bool sticky_folder_forbids(const std::string& folder, decltype(stat::st_uid) owner) {
    if (::geteuid() == 0 || owner == ::geteuid()) {
        return false;
    }
    struct stat info {};
    return ::stat(folder.c_str(), &info) == 0 && (info.st_mode & S_ISVTX) != 0 &&
           info.st_uid != ::geteuid();
}

std::size_t longest_name_in(const std::string& folder) {
    // pathconf gives -1 both on an error and where there is no limit; NAME_MAX stands in for
    // either.
    const long longest = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    return longest > 0 ? static_cast<std::size_t>(longest) : NAME_MAX;
}

std::optional<std::string> real_folder(const std::string& folder) {
    char* real = ::realpath(folder.c_str(), nullptr);
    if (real == nullptr) {
        return std::nullopt;
    }
    // realpath allocated the buffer, so its text is copied before it is freed.
    std::string absolute = real;
    std::free(real);
    return absolute;
}

std::optional<FileNumber> file_number(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        return std::nullopt;
    }
    return FileNumber{info.st_dev, info.st_ino};
}

std::optional<FileNumber> file_number_of(int descriptor) {
    struct stat info {};
    if (::fstat(descriptor, &info) != 0) {
        return std::nullopt;
    }
    return FileNumber{info.st_dev, info.st_ino};
}
