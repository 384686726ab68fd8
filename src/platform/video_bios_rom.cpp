#include "platform/video_bios_rom.h"

#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {
// Option ROMs live between C0000h and the end of the E segment; a video BIOS sits at C0000h.
constexpr size_t ROM_SPACE = 0x30000;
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
    if (!std::filesystem::exists(path, ignored)) {
        const std::string package(file.package);
        const std::string variable(file.environment);
        error = "video BIOS ROM " + path + " not found (";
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
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read video BIOS ROM " + path;
        return std::nullopt;
    }
    RomImage rom{std::move(name), {}};
    rom.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // An option ROM starts with 55h AAh and its length in 512-byte blocks.
    const bool signed_rom = rom.bytes.size() >= 3 && rom.bytes[0] == 0x55 && rom.bytes[1] == 0xAA;
    if (in.bad() || !signed_rom || rom.bytes.size() > ROM_SPACE ||
        size_t{rom.bytes[2]} * ROM_BLOCK > ROM_SPACE) {
        error = path + " is not a video BIOS ROM";
        return std::nullopt;
    }
    return rom;
}
