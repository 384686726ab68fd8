#include "platform/video_bios_rom.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {
TEST(VideoBiosRom, NamesAndPackages) {
    EXPECT_EQ(video_bios_names(), (std::vector<std::string>{"native", "vgabios", "seabios"}));
    EXPECT_EQ(find_video_bios_rom("native"), nullptr);
    ASSERT_NE(find_video_bios_rom("vgabios"), nullptr);
    EXPECT_EQ(find_video_bios_rom("vgabios")->package, "vgabios");
    ASSERT_NE(find_video_bios_rom("seabios"), nullptr);
    EXPECT_EQ(find_video_bios_rom("seabios")->package, "seabios");
    EXPECT_EQ(find_video_bios_rom("vgabios")->environment, "TRAILS_VGABIOS");
    EXPECT_EQ(find_video_bios_rom("seabios")->environment, "TRAILS_SEABIOS");
}

TEST(VideoBiosRom, MissingOrForeignFilesAreOneLineErrors) {
    std::string error;
    const VideoBiosRomFile absent{"vgabios", "vgabios", "/nonexistent/vgabios.bin",
                                  "TRAILS_VGABIOS"};
    EXPECT_FALSE(load_video_bios_rom(absent, error));
    EXPECT_EQ(error, "video BIOS ROM /nonexistent/vgabios.bin not found (install the Debian "
                     "package 'vgabios', or name the file in TRAILS_VGABIOS)");
    EXPECT_FALSE(load_video_bios_rom(absent, "/elsewhere/rom.bin", error));
    EXPECT_EQ(error, "video BIOS ROM /elsewhere/rom.bin not found (named by TRAILS_VGABIOS; the "
                     "Debian package 'vgabios' installs one at /nonexistent/vgabios.bin)");

    std::string path = testing::TempDir() + "not-a-rom-XXXXXX";
    const int fd = mkstemp(path.data());
    ASSERT_GE(fd, 0);
    close(fd);
    std::ofstream(path, std::ios::binary) << "MZ this is something else";
    EXPECT_FALSE(read_rom_image("x", path, error));
    EXPECT_EQ(error, path + " is not a video BIOS ROM");
    std::remove(path.c_str());
}
} // namespace
