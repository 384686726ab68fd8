#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A video BIOS ROM image as a card carries it at C0000h.
struct RomImage {
    std::string name; // how the user chose it: "vgabios", "seabios"
    std::vector<uint8_t> bytes;
};

// A video BIOS ROM for the Bochs "dispi" card: where its Debian package installs it, and the
// environment variable in which a user names the file elsewhere (the host reads it).
struct VideoBiosRomFile {
    std::string_view name;
    std::string_view package;
    std::string_view path;
    std::string_view environment;
};

// A video BIOS fills at most the 64 KB from C0000h (the packaged ones are under 40 KB): a larger
// file is not one, and is refused before it is read.
constexpr size_t VIDEO_BIOS_ROM_MAX_BYTES = 0x10000;

// The video BIOSes a run can use: "native" (written for this PC) and the ROMs below.
constexpr std::string_view NATIVE_VIDEO_BIOS = "native";
std::vector<std::string> video_bios_names();
// The ROM of a video BIOS name, or nullptr (for "native" and unknown names).
const VideoBiosRomFile* find_video_bios_rom(std::string_view name);

// Reads and checks the ROM at `path` (the package's, or the one the user named); on failure
// returns nullopt with one line in `error`, which for a missing file names the file and what
// brings or names it. Only a regular file of at most VIDEO_BIOS_ROM_MAX_BYTES is read, and
// nothing blocks (a FIFO is refused).
std::optional<RomImage> load_video_bios_rom(const VideoBiosRomFile& file, const std::string& path,
                                            std::string& error);
// The same at the package's path.
std::optional<RomImage> load_video_bios_rom(const VideoBiosRomFile& file, std::string& error);
std::optional<RomImage> read_rom_image(std::string name, const std::string& path,
                                       std::string& error);
