/*
 * Checks the list of video BIOS choices and how the loader refuses files that are no ROM. Lookups
 * go by name, and native has no ROM file behind it. Every refusal must return an empty result and
 * an exact one-line message in the caller's string, without throwing. The tests make their own
 * files in the temporary folder, so no ROM package is needed.
 */
#include "platform/video_bios_rom.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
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
    // Without a path the loader takes the one in the entry, and the message says how to get the
    // file. With a path, as below, it says which variable named it.
    EXPECT_FALSE(load_video_bios_rom(absent, error));
    EXPECT_EQ(error, "video BIOS ROM /nonexistent/vgabios.bin not found (install the Debian "
                     "package 'vgabios', or name the file in TRAILS_VGABIOS)");
    EXPECT_FALSE(load_video_bios_rom(absent, "/elsewhere/rom.bin", error));
    EXPECT_EQ(error, "video BIOS ROM /elsewhere/rom.bin not found (named by TRAILS_VGABIOS; the "
                     "Debian package 'vgabios' installs one at /nonexistent/vgabios.bin)");

    std::string path = testing::TempDir() + "not-a-rom-XXXXXX";
    // mkstemp replaces the X's in place, so path names the new file afterwards. Its descriptor is
    // closed because the stream opens the file by name.
    const int fd = mkstemp(path.data());
    ASSERT_GE(fd, 0);
    close(fd);
    std::ofstream(path, std::ios::binary) << "MZ this is something else";
    EXPECT_FALSE(read_rom_image("x", path, error));
    EXPECT_EQ(error, path + " is not a video BIOS ROM");
    std::remove(path.c_str());
}

// What cannot be a ROM is refused from its type and size, before anything is read: a folder, a
// device that never ends, a FIFO that no one writes to, a file larger than a video BIOS.
TEST(VideoBiosRom, RefusesWhatIsNoRomFileWithoutReadingOrBlocking) {
    const std::filesystem::path scratch =
        std::filesystem::path(testing::TempDir()) / ("rom-files-" + std::to_string(::getpid()));
    std::filesystem::create_directories(scratch / "folder");
    const std::string fifo = scratch / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string large = scratch / "large.bin";
    {
        // One 512-byte block too many: 65536 + 512 = 66048. The signature is right and the length
        // byte 80h claims 128 blocks, or 65536 bytes, so only the file's size can give the
        // expected message.
        std::string bytes(VIDEO_BIOS_ROM_MAX_BYTES + 512, '\0');
        bytes[0] = '\x55';
        bytes[1] = '\xAA';
        bytes[2] = '\x80';
        std::ofstream(large, std::ios::binary) << bytes;
    }
    struct Case {
        std::string path;
        std::string error;
    };
    const Case cases[] = {
        {scratch / "folder", "video BIOS ROM " + (scratch / "folder").string() + " is a folder"},
        {"/dev/zero", "video BIOS ROM /dev/zero is not a regular file"},
        {fifo, "video BIOS ROM " + fifo + " is not a regular file"},
        {large, large + " is not a video BIOS ROM (66048 bytes; one is at most 65536)"},
    };
    for (const Case& c : cases) {
        // Read on another thread, so that a read that blocks runs into the time limit below.
        auto reading = std::async(std::launch::async, [&] {
            std::string error;
            const bool read = read_rom_image("x", c.path, error).has_value();
            return std::make_pair(read, error);
        });
        if (reading.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
            // A reader blocked on the FIFO is let go, so that the test fails rather than hangs.
            ::close(::open(fifo.c_str(), O_WRONLY | O_NONBLOCK));
            ADD_FAILURE() << c.path << " blocked";
        }
        // Starts as true, so if get throws, the check for a refusal fails too.
        std::pair<bool, std::string> result{true, {}};
        EXPECT_NO_THROW(result = reading.get()) << c.path;
        EXPECT_FALSE(result.first) << c.path;
        EXPECT_EQ(result.second, c.error);
    }
    std::filesystem::remove_all(scratch);
}
} // namespace
