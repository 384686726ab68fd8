#pragma once
#include <string>

#include "platform/video_bios_rom.h"

// The file of a video BIOS ROM: the one its environment variable names (TRAILS_VGABIOS,
// TRAILS_SEABIOS), or where its Debian package installs it.
std::string video_bios_rom_path(const VideoBiosRomFile& file);
