#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <sys/stat.h>

// The host's calls on files whose form differs between POSIX and Windows (file_system_posix.cpp,
// file_system_windows.cpp). Each fails as the POSIX call does: false or -1, with errno set.

// The characters that end a folder's part of a path.
extern const char* const PATH_SEPARATORS;

// Makes a file from a mkstemp pattern (its XXXXXX replaced), closed to child processes and
// written byte for byte; its descriptor, or -1.
int make_temporary_file(std::string& pattern);
// Makes a folder from a mkdtemp pattern (its XXXXXX replaced).
bool make_temporary_folder(std::string& pattern);
// A new folder, with the modes the user's mask allows.
bool make_folder(const std::string& path);

// `from` takes the name `to`: where `to` is not there yet (EEXIST otherwise); swapped with it;
// put in its place. EINVAL or ENOSYS where the system cannot do the first two.
bool rename_not_replacing(const std::string& from, const std::string& to);
bool rename_exchanging(const std::string& from, const std::string& to);
bool rename_replacing(const std::string& from, const std::string& to);

// What `path` is, a symbolic link itself rather than what it names.
bool link_status(const std::string& path, struct stat& info);
bool is_link(const struct stat& info);
// The text of the symbolic link `path`.
std::optional<std::string> link_text(const std::string& path);
bool is_absolute(const std::string& path);
// Whether a link so placed is one the kernel would not follow (protected_symlinks): in a sticky
// folder that all may write, owned by neither the folder's owner nor the one who follows it.
bool shared_folder_forbids_link(const std::string& folder, const struct stat& link_info);
// Whether the sticky bit of `folder` keeps us from replacing a file of `owner`'s in it.
bool sticky_folder_forbids(const std::string& folder, decltype(stat::st_uid) owner);

// The longest name a file may have in `folder`.
std::size_t longest_name_in(const std::string& folder);
// `folder` as an absolute path after its links.
std::optional<std::string> real_folder(const std::string& folder);

// What tells one file from another: the device and file number of the file at `path`, or of
// the one open as `descriptor`.
struct FileNumber {
    uint64_t device = 0;
    uint64_t file = 0;
};
std::optional<FileNumber> file_number(const std::string& path);
std::optional<FileNumber> file_number_of(int descriptor);
