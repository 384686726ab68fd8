// The whole show on a real video BIOS ROM: every picture must be the native BIOS's.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "host/core/exit_status.h"
#include "host/options/video_bios_path.h"
#include "platform/video_bios_rom.h"
#include "trails_process.h"

namespace {
struct ProgramRun {
    int status = -1;
    std::string errors; // the standard error stream
};

ProgramRun run_command_line(const std::string& arguments) {
    const std::string command =
        std::string("'") + TRAILS_EXECUTABLE + "' " + arguments + " 2>&1 >/dev/null";
    ProgramRun run;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return run;
    }
    char buffer[4096];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        run.errors.append(buffer, got);
    }
    const int wait_status = pclose(pipe);
    run.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
    return run;
}

bool installed(const char* bios) {
    const VideoBiosRomFile* file = find_video_bios_rom(bios);
    return file != nullptr && std::filesystem::exists(video_bios_rom_path(*file));
}

class RomBiosRun : public ::testing::TestWithParam<const char*> {
  protected:
    void SetUp() override {
        if (!installed(GetParam())) {
            GTEST_SKIP() << GetParam() << " is not installed";
        }
    }
    // The scan-out hashes of a headless run with `arguments`.
    std::string hashes(const std::string& bios, const std::string& arguments) {
        // A folder of its own: other builds may run this test at the same time.
        const ScratchDirectory scratch;
        const std::string path = scratch / "hashes.txt";
        const ProgramRun run = run_command_line("--headless --bios " + bios + " --frame-hashes '" +
                                                path + "' " + arguments);
        EXPECT_EQ(run.status, 0) << run.errors;
        return read_file(path);
    }
};

TEST_P(RomBiosRun, EveryScanOutEqualsTheNativeBiossRun) {
    for (const std::string arguments : {"", "--key-at 300"}) {
        // The native runs are the same for every ROM.
        static std::map<std::string, std::string> native_runs;
        if (!native_runs.count(arguments)) {
            native_runs[arguments] = hashes("native", arguments);
        }
        const std::string& native = native_runs[arguments];
        EXPECT_FALSE(native.empty());
        EXPECT_EQ(hashes(GetParam(), arguments), native) << arguments;
    }
}

TEST_P(RomBiosRun, RefusedLinearBufferMappingEndsWithTheShowsLine) {
    const ProgramRun run =
        run_command_line(std::string("--headless --fail-dpmi 0800 --bios ") + GetParam());
    EXPECT_EQ(run.status, 255);
    EXPECT_EQ(run.errors, "Cannot remap address code -536870912\n");
}

// A ROM file named in the environment is the one played; a name that leads nowhere is one line
// naming the file, the variable and the package.
TEST_P(RomBiosRun, TheEnvironmentNamesTheRomFile) {
    const VideoBiosRomFile& file = *find_video_bios_rom(GetParam());
    const std::string variable(file.environment);
    const ScratchDirectory scratch;
    std::filesystem::copy_file(video_bios_rom_path(file), scratch / "rom.bin");
    const Finished copied = run_trails(
        scratch,
        {"--headless", "--key-at", "300", "--bios", GetParam(), "--frame-hashes", "copied.txt"},
        {variable + "=" + scratch / "rom.bin"});
    EXPECT_EQ(copied.status, 0) << copied.err;
    EXPECT_EQ(read_file(scratch / "copied.txt"), hashes("native", "--key-at 300"));

    const Finished missing = run_trails(scratch, {"--headless", "--bios", GetParam()},
                                        {variable + "=" + scratch / "missing.bin"});
    EXPECT_EQ(missing.status, EXIT_NO_SERVICE);
    EXPECT_EQ(missing.err, "trails: video BIOS ROM " + scratch / "missing.bin" +
                               " not found (named by " + variable + "; the Debian package '" +
                               std::string(file.package) + "' installs one at " +
                               std::string(file.path) + ")\n");
}

// A scan-out written during a call of the ROM (the last one, as the show sets text mode) that
// cannot be written ends the run as anywhere else: its status, one line, nothing left behind.
TEST_P(RomBiosRun, AnOutputFailingDuringARomCallEndsTheRunCleanly) {
    const ScratchDirectory scratch;
    std::filesystem::create_symlink("/dev/full", scratch / "full.png");
    const Finished run = run_trails(scratch, {"--headless", "--bios", GetParam(), "--screenshot",
                                              "2720:full.png", "--frame-hashes", "hashes.txt"});
    EXPECT_EQ(run.status, EXIT_WRITE_FAILED);
    EXPECT_EQ(run.err, "trails: full.png: No space left on device\n");
    EXPECT_EQ(scratch.names(), std::vector<std::string>{"full.png"});
}

// What the environment names instead of a ROM file is refused before it is read: one line and
// status 69, never a crash, a read without end, or a wait for a FIFO's writer.
TEST(RomBiosFiles, WhatIsNoRomFileIsOneLineAnd69) {
    const ScratchDirectory scratch;
    std::filesystem::create_directory(scratch / "folder");
    ASSERT_EQ(::mkfifo((scratch / "fifo").c_str(), 0600), 0);
    const std::pair<std::string, std::string> cases[] = {
        {scratch / "folder", "is a folder"},
        {"/dev/zero", "is not a regular file"},
        {scratch / "fifo", "is not a regular file"},
    };
    for (const auto& [path, why] : cases) {
        const Finished run = run_trails(scratch, {"--headless", "--bios", "vgabios"},
                                        {"TRAILS_VGABIOS=" + path}, 30);
        EXPECT_EQ(run.status, EXIT_NO_SERVICE) << path;
        EXPECT_EQ(run.err, "trails: video BIOS ROM " + path + " " + why + "\n");
    }
}

INSTANTIATE_TEST_SUITE_P(Roms, RomBiosRun, ::testing::Values("vgabios", "seabios"),
                         [](const auto& info) { return std::string(info.param); });
} // namespace
