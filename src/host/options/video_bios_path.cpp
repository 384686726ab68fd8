/*
 * Lets a non-empty environment variable override a ROM's default path; an empty one counts as
 * unset.
 */
#include "host/options/video_bios_path.h"

#include <cstdlib>

std::string video_bios_rom_path(const VideoBiosRomFile& file) {
    const char* named = std::getenv(std::string(file.environment).c_str());
    return named != nullptr && *named != '\0' ? std::string(named) : std::string(file.path);
}
