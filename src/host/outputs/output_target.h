#pragma once
#include <cstdint>
#include <string>
#include <sys/stat.h>

// Where an output named on the command line is written, found as a shell's `>` would find it:
// a symbolic link is followed to the file it ends at, and that file is the one made or replaced.
struct OutputTarget {
    enum class Kind {
        absent,   // nothing there yet: made under `path`
        regular,  // a plain file: replaced by renaming a complete file onto `path`
        in_place, // a device, a FIFO, a terminal: written where it is, nothing renamed
    };
    Kind kind = Kind::absent;
    std::string path; // after every symbolic link (for `in_place`, the name as given)
    mode_t mode = 0;  // of a plain file that is there, to be kept
    decltype(stat::st_uid) owner = 0;
    decltype(stat::st_gid) group = 0;
};

// Throws HostError (73) when `path` cannot be an output: a directory, a loop of links, a
// folder on the way that cannot be searched.
OutputTarget find_output_target(const std::string& path);

// The template (for mkstemp and mkdtemp) of a temporary name beside `path`: its name, `tag`
// and six random characters, the name cut short where the whole would be longer than the
// folder's file systems allow.
std::string temporary_beside(const std::string& path, const std::string& tag);

// `path` after the symbolic links it names, one after the other (as far as they go: a loop
// stops where it is found).
std::string end_of_links(const std::string& path);

// Why a file cannot be made at `path`, after the call that failed with `error`, as the user
// can act on it: the folder on the way that does not exist, or the folder that takes no new
// file (rather than the file, which is not there to be at fault).
std::string why_cannot_make(const std::string& path, int error);

// The folder part of a path ("." for a bare name) and the name in it.
std::string folder_of(const std::string& path);
std::string name_of(const std::string& path);

// What makes two outputs one file: the device and inode of a file that is there, otherwise
// the absolute path with its folder's links resolved (or, where the folder is not there
// either, the path with "." and ".." taken out).
struct FileIdentity {
    bool exists = false;
    uint64_t device = 0;
    uint64_t inode = 0;
    std::string path;

    bool operator==(const FileIdentity& other) const {
        return exists == other.exists &&
               (exists ? device == other.device && inode == other.inode : path == other.path);
    }
};
FileIdentity identity_of(const std::string& path);
