/*
 * Lists the selectable video BIOSes and loads a ROM file into memory. A name is looked up in the
 * table, the entry's default path or one from the caller is tested for existence, and
 * read_rom_image() then opens, checks and reads the file. Failures come back as nullopt with a
 * message in `error`, which is left untouched on success.
 */
#include "platform/video_bios_rom.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/read_only_file.h"

namespace {
// Option ROMs live between C0000h and the end of the E segment; a video BIOS sits at C0000h.
constexpr size_t ROM_SPACE = 0x30000;
// Unit of the length byte in the ROM header: 80 there means 40960 bytes.
constexpr size_t ROM_BLOCK = 512;

constexpr std::array<VideoBiosRomFile, 2> ROMS{{
    {"vgabios", "vgabios", "/usr/share/vgabios/vgabios.bin", "TRAILS_VGABIOS"},
    {"seabios", "seabios", "/usr/share/seabios/vgabios-isavga.bin", "TRAILS_SEABIOS"},
}};
} // namespace

std::vector<std::string> video_bios_names() {
    std::vector<std::string> names{std::string(NATIVE_VIDEO_BIOS)};
    for (const VideoBiosRomFile& rom : ROMS) {
        names.emplace_back(rom.name);
    }
    return names;
}

// The match is exact, including case. The pointer leads into the constant table, so it stays valid
// for the whole run and is not the caller's to free.
const VideoBiosRomFile* find_video_bios_rom(std::string_view name) {
    for (const VideoBiosRomFile& rom : ROMS) {
        if (rom.name == name) {
            return &rom;
        }
    }
    return nullptr;
}

std::optional<RomImage> load_video_bios_rom(const VideoBiosRomFile& file, const std::string& path,
                                            std::string& error) {
    std::error_code ignored;
    // The error_code overload does not throw; a path that cannot be examined counts as not found.
    if (!std::filesystem::exists(path, ignored)) {
        const std::string package(file.package);
        const std::string variable(file.environment);
        error = "video BIOS ROM " + path + " not found (";
        // The advice depends on whose path failed: the default one suggests installing the
        // package, a user's own points back to the variable that named it.
        if (path == file.path) {
            error += "install the Debian package '" + package + "', or name the file in " +
                     variable + ")";
        } else {
            error += "named by " + variable + "; the Debian package '" + package +
                     "' installs one at " + std::string(file.path) + ")";
        }
        return std::nullopt;
    }
    return read_rom_image(std::string(file.name), path, error);
}

std::optional<RomImage> load_video_bios_rom(const VideoBiosRomFile& file, std::string& error) {
    return load_video_bios_rom(file, std::string(file.path), error);
}

std::optional<RomImage> read_rom_image(std::string name, const std::string& path,
                                       std::string& error) {
    // Its type and size are known before anything is read.
    const int fd = open_to_read(path);
    if (fd < 0) {
        error = "cannot read video BIOS ROM " + path + ": " + std::strerror(errno);
        return std::nullopt;
    }
    struct stat info {};
    // The check is made on the open descriptor, not the path, so the file examined is the one read
    // below even if the path is replaced meanwhile.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        error = "video BIOS ROM " + path + " is " +
                (S_ISDIR(info.st_mode) ? "a folder" : "not a regular file");
        ::close(fd);
        return std::nullopt;
    }
    if (static_cast<uint64_t>(info.st_size) > VIDEO_BIOS_ROM_MAX_BYTES) {
        error = path + " is not a video BIOS ROM (" + std::to_string(info.st_size) +
                " bytes; one is at most " + std::to_string(VIDEO_BIOS_ROM_MAX_BYTES) + ")";
        ::close(fd);
        return std::nullopt;
    }
    // The buffer is one byte over the limit, 65537 in all, so filling it proves the file too
    // large.
    RomImage rom{std::move(name), std::vector<uint8_t>(VIDEO_BIOS_ROM_MAX_BYTES + 1)};
    size_t size = 0;
    bool failed = false;
    // Up to one byte past the limit: a file that grew since fstat is still caught.
    while (size < rom.bytes.size()) {
        const ssize_t got = ::read(fd, rom.bytes.data() + size, rom.bytes.size() - size);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        // Zero is the end of the file and negative a real error; a short read just goes round
        // again.
        if (got <= 0) {
            failed = got < 0;
            break;
        }
        size += static_cast<size_t>(got);
    }
    // Saved now because close() may change errno before the message is built.
    const int read_error = errno;
    ::close(fd);
    if (failed) {
        error = "cannot read video BIOS ROM " + path + ": " + std::strerror(read_error);
        return std::nullopt;
    }
    rom.bytes.resize(size);
    // An option ROM starts with 55h AAh and its length in 512-byte blocks.
    const bool signed_rom = rom.bytes.size() >= 3 && rom.bytes[0] == 0x55 && rom.bytes[1] == 0xAA;
    // The size is tested again because the earlier check saw only what fstat reported;
    // `signed_rom` comes first, so byte 2 is read only when at least three bytes exist.
    if (!signed_rom || rom.bytes.size() > VIDEO_BIOS_ROM_MAX_BYTES ||
        size_t{rom.bytes[2]} * ROM_BLOCK > ROM_SPACE) {
        error = path + " is not a video BIOS ROM";
        return std::nullopt;
    }
    return rom;
}
