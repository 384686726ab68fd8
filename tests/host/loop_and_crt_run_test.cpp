// Whole headless runs of --loop and --crt: every pass of a loop plays the first pass's frames,
// numbered on, until the passes are done or a key or an interrupt ends it; the CRT look goes
// into recordings only, never into the frame hashes or the screenshots.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include "host/core/show_length.h"
#include "host/image/crt_look.h"
#include "media_files.h"
#include "trails_process.h"

namespace {
std::vector<uint64_t> golden(const char* name) {
    return read_frame_hashes(std::string(TRAILS_SOURCE_DIR) + "/tests/data/" + name);
}

// The scan-out numbers of a --frame-hashes file, in order.
std::vector<int64_t> hash_indices(const std::string& path) {
    std::ifstream in(path);
    std::vector<int64_t> indices;
    int64_t index = 0;
    std::string hash;
    while (in >> index >> hash) {
        indices.push_back(index);
    }
    return indices;
}

bool numbered_on(const std::vector<int64_t>& indices) {
    for (size_t i = 0; i < indices.size(); ++i) {
        if (indices[i] != static_cast<int64_t>(i)) {
            return false;
        }
    }
    return true;
}

TEST(Loop, EveryPassPlaysTheFirstPassFramesNumberedOn) {
    ScratchDirectory scratch;
    const Finished run =
        run_trails(scratch, {"--headless", "--loop=2", "--frame-hashes", "hashes.txt"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<uint64_t> hashes = read_frame_hashes(scratch / "hashes.txt");
    ASSERT_EQ(hashes.size(), static_cast<size_t>(2 * SHOW_SCAN_OUTS));
    EXPECT_TRUE(numbered_on(hash_indices(scratch / "hashes.txt")));
    const std::vector<uint64_t> first(hashes.begin(), hashes.begin() + SHOW_SCAN_OUTS);
    const std::vector<uint64_t> second(hashes.begin() + SHOW_SCAN_OUTS, hashes.end());
    EXPECT_EQ(first, golden("hashes-nokey.txt"));
    EXPECT_EQ(second, first);
}

TEST(Loop, AKeyEndsItWithinItsPass) {
    ScratchDirectory scratch;
    const Finished run = run_trails(
        scratch, {"--headless", "--loop", "--key-at", "300", "--frame-hashes", "hashes.txt"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(read_frame_hashes(scratch / "hashes.txt"), golden("hashes-key-300.txt"));
}

// For ever, until an interrupt: the show winds down as for a key, every line complete. The
// lines come through a FIFO, so that the interrupt comes once a later pass has begun.
TEST(Loop, ForEverUntilAnInterrupt) {
    ScratchDirectory scratch;
    ASSERT_EQ(::mkfifo((scratch / "hashes.txt").c_str(), 0600), 0);
    // Opened before the program, without waiting for it: the program's open finds its reader.
    const int fifo = ::open((scratch / "hashes.txt").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(fifo, 0);
    TrailsProcess trails(scratch, {"--headless", "--loop", "--frame-hashes", "hashes.txt"});
    std::string lines;
    bool interrupted = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    // Until the program closes its end (the FIFO reports no hang-up before its first writer).
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd readable{fifo, POLLIN, 0};
        if (::poll(&readable, 1, 100) <= 0) {
            continue;
        }
        char buffer[65536];
        const ssize_t count = ::read(fifo, buffer, sizeof buffer);
        if (count == 0) {
            break;
        }
        if (count > 0) {
            lines.append(buffer, static_cast<size_t>(count));
        }
        if (!interrupted && std::count(lines.begin(), lines.end(), '\n') > SHOW_SCAN_OUTS) {
            trails.signal(SIGINT);
            interrupted = true;
        }
    }
    ::close(fifo);
    ASSERT_TRUE(interrupted);
    const Finished run = trails.wait(120);
    EXPECT_EQ(run.status, 130) << run.err;
    std::ofstream(scratch / "read.txt") << lines;
    const std::vector<uint64_t> hashes = read_frame_hashes(scratch / "read.txt");
    ASSERT_GT(hashes.size(), static_cast<size_t>(SHOW_SCAN_OUTS));
    EXPECT_EQ(lines.back(), '\n');
    EXPECT_TRUE(numbered_on(hash_indices(scratch / "read.txt")));
    const std::vector<uint64_t> show = golden("hashes-nokey.txt");
    EXPECT_TRUE(std::equal(show.begin(), show.end(), hashes.begin()));
}

// The CRT look never reaches the frame hashes or the screenshots, and does reach a recording:
// 320x400, the card's lines each a bright and a darker one.
TEST(Crt, OnlyRecordingsHaveTheLook) {
    ScratchDirectory scratch;
    const Finished run = run_trails(scratch, {"--headless", "--crt", "--frame-hashes", "hashes.txt",
                                              "--screenshot", "1500:shot.png", "--record",
                                              "crt.y4m", "--record-range", "1500:1500"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<uint64_t> hashes = read_frame_hashes(scratch / "hashes.txt");
    EXPECT_EQ(hashes, golden("hashes-nokey.txt"));
    const auto shot = read_png(scratch / "shot.png");
    ASSERT_TRUE(shot);
    ASSERT_EQ(shot->width, 320);
    ASSERT_EQ(shot->height, 200);
    EXPECT_EQ(picture_hash(shot->pixels), hashes[1500]);

    const auto recording = read_y4m(scratch / "crt.y4m");
    ASSERT_TRUE(recording);
    ASSERT_EQ(recording->width, 320);
    ASSERT_EQ(recording->height, 400);
    ASSERT_EQ(recording->frames, 1);
    const std::vector<uint32_t> frame = recording->frame_rgb(0);
    const Picture look = crt_picture(shot->pixels.data(), 320, 200, {1, 1});
    // Y4M keeps studio-range 4:4:4: the colours come back within a step or two.
    int off = 0;
    for (size_t i = 0; i < frame.size(); ++i) {
        for (const int shift : {0, 8, 16}) {
            off += std::abs(static_cast<int>(frame[i] >> shift & 0xFF) -
                            static_cast<int>(look.pixels[i] >> shift & 0xFF)) > 3;
        }
    }
    EXPECT_EQ(off, 0);
}
} // namespace
