/*
 * Gives the POSIX-style contract of the header on top of the C runtime and the Windows API.
 * Runtime calls set errno themselves; after a failed MoveFileExA the Windows error is translated
 * into errno, so callers can test for EEXIST or ENOSYS as they do elsewhere. Temporary names are
 * made here by filling the pattern with random characters and trying again while the name is
 * taken. Questions about links and sticky folders get fixed answers.
 */
#include "host/outputs/file_system.h"

#include <cerrno>
#include <cstdlib>
#include <direct.h>
#include <fcntl.h>
#include <io.h>
#include <random>
#include <windows.h>

const char* const PATH_SEPARATORS = "/\\";

namespace {
// Windows has no symbolic links a program meets by accident, no owners that a sticky folder
// protects and no exchange of two names: those checks find nothing to refuse.
constexpr std::size_t NAME_LIMIT = 255;
constexpr int ATTEMPTS = 100;

// Must run straight after the failed call, before another one changes the last error. A code not
// listed becomes EIO.
void set_errno_from_last_error() {
    switch (::GetLastError()) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
        errno = ENOENT;
        break;
    case ERROR_ALREADY_EXISTS:
    case ERROR_FILE_EXISTS:
        errno = EEXIST;
        break;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        errno = EACCES;
        break;
    case ERROR_NOT_SAME_DEVICE:
        errno = EXDEV;
        break;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        errno = ENOSPC;
        break;
    case ERROR_WRITE_PROTECT:
        errno = EROFS;
        break;
    default:
        errno = EIO;
        break;
    }
}

// Fills the pattern's trailing XXXXXX with letters and digits.
void fill_pattern(std::string& pattern, std::string::size_type at) {
    static const char LETTERS[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    // Seeded once and kept between calls, so each attempt goes on in the sequence instead of
    // repeating the same name.
    static std::mt19937 random{std::random_device{}()};
    // Both bounds are included: the array has 62 characters and a terminating zero, so sizeof is
    // 63 and the last index is 61.
    std::uniform_int_distribution<int> pick(0, sizeof LETTERS - 2);
    for (std::string::size_type i = at; i < pattern.size(); ++i) {
        pattern[i] = LETTERS[pick(random)];
    }
}

std::optional<std::string::size_type> pattern_start(const std::string& pattern) {
    const std::string::size_type length = 6;
    // The length is tested first, since the subtraction would wrap round on a shorter text. For
    // "out.partial-XXXXXX", 18 characters long, the result is 12.
    if (pattern.size() < length || pattern.compare(pattern.size() - length, length, "XXXXXX")) {
        errno = EINVAL;
        return std::nullopt;
    }
    return pattern.size() - length;
}

// Leaves the handle open: closing it is up to whoever owns it.
std::optional<FileNumber> number_of_handle(HANDLE handle) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (handle == INVALID_HANDLE_VALUE || !::GetFileInformationByHandle(handle, &info)) {
        return std::nullopt;
    }
    // The high half is widened before the shift, or its bits would be lost: high 1 and low 2 give
    // 4294967298.
    return FileNumber{info.dwVolumeSerialNumber,
                      (uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
}
} // namespace

int make_temporary_file(std::string& pattern) {
    const auto at = pattern_start(pattern);
    if (!at) {
        return -1;
    }
    // _O_EXCL makes the open fail with EEXIST when the name is taken, and only then are new
    // letters tried. After the last attempt errno is still EEXIST.
    for (int attempt = 0; attempt < ATTEMPTS; ++attempt) {
        fill_pattern(pattern, *at);
        const int fd =
            ::_open(pattern.c_str(), _O_RDWR | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
                    _S_IREAD | _S_IWRITE);
        if (fd >= 0 || errno != EEXIST) {
            return fd;
        }
    }
    return -1;
}

bool make_temporary_folder(std::string& pattern) {
    const auto at = pattern_start(pattern);
    if (!at) {
        return false;
    }
    for (int attempt = 0; attempt < ATTEMPTS; ++attempt) {
        fill_pattern(pattern, *at);
        if (::_mkdir(pattern.c_str()) == 0) {
            return true;
        }
        // Another error, such as a missing parent folder, would come back with every name, so it
        // ends the attempts.
        if (errno != EEXIST) {
            return false;
        }
    }
    return false;
}

bool make_folder(const std::string& path) {
    return ::_mkdir(path.c_str()) == 0;
}

bool rename_not_replacing(const std::string& from, const std::string& to) {
    // Without MOVEFILE_REPLACE_EXISTING the move fails when `to` exists, which is then reported as
    // EEXIST.
    if (::MoveFileExA(from.c_str(), to.c_str(), 0)) {
        return true;
    }
    set_errno_from_last_error();
    return false;
}

bool rename_exchanging(const std::string&, const std::string&) {
    errno = ENOSYS;
    return false;
}

bool rename_replacing(const std::string& from, const std::string& to) {
    if (::MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        return true;
    }
    set_errno_from_last_error();
    return false;
}

bool link_status(const std::string& path, struct stat& info) {
    return ::stat(path.c_str(), &info) == 0;
}

bool is_link(const struct stat&) {
    return false;
}

std::optional<std::string> link_text(const std::string&) {
    return std::nullopt;
}

bool is_absolute(const std::string& path) {
    // "C:\out" is absolute but "C:out" is not: it depends on the current folder of that drive.
    return (!path.empty() && (path[0] == '/' || path[0] == '\\')) ||
           (path.size() >= 3 && path[1] == ':' && (path[2] == '/' || path[2] == '\\'));
}

bool shared_folder_forbids_link(const std::string&, const struct stat&) {
    return false;
}

bool sticky_folder_forbids(const std::string&, decltype(stat::st_uid)) {
    return false;
}

std::size_t longest_name_in(const std::string&) {
    return NAME_LIMIT;
}

std::optional<std::string> real_folder(const std::string& folder) {
    struct stat info {};
    // _fullpath works on the text alone and would accept a folder that is not there, so its
    // existence is checked first.
    if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        return std::nullopt;
    }
    char* full = ::_fullpath(nullptr, folder.c_str(), 0);
    if (full == nullptr) {
        return std::nullopt;
    }
    std::string absolute = full;
    std::free(full);
    // Trailing separators go, so that "C:\out\" and "C:\out" compare equal; the limit of 3 keeps
    // the root "C:\" whole.
    while (absolute.size() > 3 && (absolute.back() == '\\' || absolute.back() == '/')) {
        absolute.pop_back();
    }
    return absolute;
}

std::optional<FileNumber> file_number(const std::string& path) {
    // FILE_FLAG_BACKUP_SEMANTICS is needed to open a folder. Asking for attributes alone and
    // sharing everything lets the open succeed while others are using the file.
    const HANDLE handle = ::CreateFileA(
        path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return std::nullopt;
    }
    const std::optional<FileNumber> number = number_of_handle(handle);
    ::CloseHandle(handle);
    return number;
}

std::optional<FileNumber> file_number_of(int descriptor) {
    // The handle still belongs to the descriptor and is not closed here. A descriptor without one
    // gives INVALID_HANDLE_VALUE, which yields nullopt.
    return number_of_handle(reinterpret_cast<HANDLE>(::_get_osfhandle(descriptor)));
}
