// Recordings of a headless run, read back as a player would read them.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <sys/stat.h>
#include <thread>

#include "host/core/show_length.h"
#include "media_files.h"
#include "trails_process.h"

namespace {
bool is_partial(const std::string& name) {
    return name.find(".partial-") != std::string::npos || name.find(".work-") != std::string::npos;
}

// "key=value" lines of ffprobe about the first video stream.
std::string probe(const std::string& path, const std::string& entries) {
    return shell_output("ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                        "stream=" +
                        entries + " -of default=noprint_wrappers=1 '" + path + "'");
}

TEST(Recording, Y4mHasEveryScanOutInTheScreenshotsColours) {
    ScratchDirectory scratch;
    const std::vector<int64_t> shots{0, 700, 1500, SHOW_SCAN_OUTS - 1};
    // ":" is the whole show.
    std::vector<std::string> arguments{"--headless", "--record", "show.y4m", "--record-range", ":"};
    for (const int64_t n : shots) {
        arguments.insert(arguments.end(),
                         {"--screenshot", std::to_string(n) + ":" + std::to_string(n) + ".png"});
    }
    const Finished run = run_trails(scratch, arguments);
    ASSERT_EQ(run.status, 0) << run.err;

    const auto video = read_y4m(scratch / "show.y4m");
    ASSERT_TRUE(video);
    EXPECT_EQ(video->header,
              "YUV4MPEG2 W320 H200 F70:1 Ip A5:6 C444 XYSCSS=444 XCOLORRANGE=LIMITED");
    EXPECT_EQ(video->frames, SHOW_SCAN_OUTS);
    EXPECT_TRUE(video->whole);
    for (const int64_t n : shots) {
        const auto shot = read_png(scratch / (std::to_string(n) + ".png"));
        ASSERT_TRUE(shot);
        const std::vector<uint32_t> frame = video->frame_rgb(n);
        int worst = 0;
        for (size_t i = 0; i < frame.size(); ++i) {
            for (int shift = 0; shift <= 16; shift += 8) {
                worst =
                    std::max(worst, std::abs(static_cast<int>((frame[i] >> shift) & 0xFF) -
                                             static_cast<int>((shot->pixels[i] >> shift) & 0xFF)));
            }
        }
        // 8-bit studio-range YUV cannot hold every RGB colour: a few levels off at most.
        EXPECT_LE(worst, 4) << "scan-out " << n;
    }
}

struct Video {
    const char* name;
    std::vector<std::string> arguments;
    const char* file;
    const char* expected; // what ffprobe says of the stream
};

void PrintTo(const Video& video, std::ostream* out) {
    *out << video.name;
}

class VideoRecording : public testing::TestWithParam<Video> {};

// Excerpts, so that the encoding stays short; the Y4M test covers the whole show.
TEST_P(VideoRecording, PlaysOneFramePerScanOutAt70FramesASecond) {
    if (!have_program("ffprobe")) {
        GTEST_SKIP() << "ffprobe is not installed";
    }
    ScratchDirectory scratch;
    std::vector<std::string> arguments{"--headless", "--record", GetParam().file};
    arguments.insert(arguments.end(), GetParam().arguments.begin(), GetParam().arguments.end());
    const Finished run = run_trails(scratch, arguments);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(probe(scratch / GetParam().file,
                    "codec_name,width,height,sample_aspect_ratio,pix_fmt,r_frame_rate,"
                    "nb_read_frames"),
              GetParam().expected);
    EXPECT_EQ(scratch.names(), std::vector<std::string>{GetParam().file});
}

INSTANTIATE_TEST_SUITE_P(
    Recording, VideoRecording,
    testing::Values(
        // Square pixels at 4:3 in every player.
        Video{"Mp4",
              {"--record-range", "1000:1349"},
              "show.mp4",
              "codec_name=h264\nwidth=960\nheight=720\nsample_aspect_ratio=1:1\n"
              "pix_fmt=yuv420p\nr_frame_rate=70/1\nnb_read_frames=350\n"},
        Video{"Mkv",
              {"--record-range", "1000:1069", "--square-pixels"},
              "show.mkv",
              "codec_name=h264\nwidth=960\nheight=600\nsample_aspect_ratio=1:1\n"
              "pix_fmt=yuv420p\nr_frame_rate=70/1\nnb_read_frames=70\n"},
        Video{"Webm",
              {"--record-range", "1000:1069"},
              "show.webm",
              "codec_name=vp9\nwidth=960\nheight=720\nsample_aspect_ratio=1:1\n"
              "pix_fmt=yuv420p\nr_frame_rate=70/1\nnb_read_frames=70\n"},
        // The card's own pixels, 5:6 in shape for a 4:3 picture. (Matroska and WebM keep a
        // display size in whole pixels instead, 267x200 here.)
        Video{"Mp4AtTheCardsSize",
              {"--record-range", "1000:1069", "--record-size", "320x200"},
              "small.mp4",
              "codec_name=h264\nwidth=320\nheight=200\nsample_aspect_ratio=5:6\n"
              "pix_fmt=yuv420p\nr_frame_rate=70/1\nnb_read_frames=70\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Recording, GifExcerptRunsAt35FramesASecond) {
    if (!have_program("ffprobe")) {
        GTEST_SKIP() << "ffprobe is not installed";
    }
    ScratchDirectory scratch;
    const Finished run =
        run_trails(scratch, {"--headless", "--record", "clip.gif", "--record-range", "700:839"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(probe(scratch / "clip.gif", "width,height,nb_read_frames"),
              "width=640\nheight=480\nnb_read_frames=70\n");
    // Delays are whole hundredths of a second: at 35 a second they alternate between 3 and 2
    // and add up exactly, 70 frames in 2 seconds.
    EXPECT_EQ(shell_output("ffprobe -v error -show_entries packet=duration_time -of csv=p=0 '" +
                           scratch / "clip.gif" + "' | sort | uniq -c | tr -s ' '"),
              " 10 0.020000\n 60 0.030000\n");
    EXPECT_EQ(scratch.names(), std::vector<std::string>{"clip.gif"});
}

// Every format streams through a pipe, its format said by --format (MP4 fragmented, a GIF's
// work files in TMPDIR), and nothing is left beside the stream.
TEST(Recording, EveryFormatStreamsToStandardOutput) {
    if (!have_program("ffprobe")) {
        GTEST_SKIP() << "ffprobe is not installed";
    }
    for (const auto& [format, frames] :
         {std::pair{"mp4", 70}, {"mkv", 70}, {"webm", 70}, {"gif", 35}, {"y4m", 70}}) {
        ScratchDirectory scratch;
        ASSERT_EQ(::mkdir((scratch / "tmp").c_str(), 0755), 0);
        const std::string out = scratch / (std::string("out.") + format);
        ASSERT_EQ(run_shell("cd '" + scratch.path() + "' && TMPDIR='" + scratch / "tmp" + "' '" +
                            TRAILS_EXECUTABLE + "' --headless --record - --format " + format +
                            " --record-range 1000:1069 | cat > '" + out + "'"),
                  0)
            << format;
        EXPECT_EQ(probe(out, "nb_read_frames"), "nb_read_frames=" + std::to_string(frames) + "\n")
            << format;
        EXPECT_EQ(shell_output("ls -A '" + scratch / "tmp" + "'"), "") << format;
    }
}

struct Interruption {
    const char* case_name;
    const char* name;
    int signals;
};

void PrintTo(const Interruption& interruption, std::ostream* out) {
    *out << interruption.case_name;
}

class Interrupted : public testing::TestWithParam<Interruption> {};

// One interrupt winds the show down and completes the file; two end at once and leave none.
// Either way nothing half-written stays behind.
TEST_P(Interrupted, LeavesACompleteFileOrNone) {
    const std::string name = GetParam().name;
    if (name.find(".y4m") == std::string::npos && !have_program("ffprobe")) {
        GTEST_SKIP() << "ffprobe is not installed";
    }
    ScratchDirectory scratch;
    TrailsProcess trails(scratch, {"--headless", "--record", name});
    // Interrupted while frames are being written.
    const bool started = eventually(20, [&] {
        for (const std::string& n : scratch.names()) {
            struct stat info {};
            if (is_partial(n) && ::stat((scratch / n).c_str(), &info) == 0 && info.st_size > 0) {
                return true;
            }
        }
        return false;
    });
    ASSERT_TRUE(started);
    for (int i = 0; i < GetParam().signals; ++i) {
        trails.signal(i == 0 ? SIGINT : SIGTERM);
    }
    const Finished run = trails.wait(120);
    EXPECT_EQ(run.status, 130) << run.err;
    EXPECT_EQ(run.err, "");
    if (GetParam().signals > 1) {
        EXPECT_TRUE(scratch.names().empty());
        return;
    }
    ASSERT_EQ(scratch.names(), std::vector<std::string>{name});
    if (name.find(".y4m") != std::string::npos) {
        const auto video = read_y4m(scratch / name);
        ASSERT_TRUE(video);
        EXPECT_TRUE(video->whole);
        EXPECT_GT(video->frames, 0);
        EXPECT_LT(video->frames, SHOW_SCAN_OUTS);
    } else {
        EXPECT_NE(probe(scratch / name, "nb_read_frames").find("nb_read_frames="),
                  std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(Recording, Interrupted,
                         testing::Values(Interruption{"OnceY4m", "show.y4m", 1},
                                         Interruption{"TwiceY4m", "show.y4m", 2},
                                         Interruption{"OnceMp4", "show.mp4", 1},
                                         Interruption{"TwiceMp4", "show.mp4", 2},
                                         Interruption{"OnceGif", "show.gif", 1},
                                         Interruption{"TwiceGif", "show.gif", 2}),
                         [](const auto& info) { return std::string(info.param.case_name); });

// After an interrupt an encoder that has stopped taking frames is given a few seconds and then
// stopped (with whatever it started): the run ends, saying so, and leaves nothing.
TEST(Recording, StuckEncoderIsStoppedSoonAfterAnInterrupt) {
    ScratchDirectory scratch;
    const std::string path = install_stuck_ffmpeg(scratch);
    TrailsProcess trails(scratch, {"--headless", "--record", "show.mp4"}, {path});
    ASSERT_TRUE(eventually(20, [&] {
        const std::vector<std::string> names = scratch.names();
        return std::any_of(names.begin(), names.end(), is_partial);
    }));
    // Long enough for the queue to fill and the show to wait for the encoder.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    trails.signal(SIGINT);
    const auto interrupted = std::chrono::steady_clock::now();
    const Finished run = trails.wait(60);
    EXPECT_EQ(run.status, 130);
    EXPECT_LT(std::chrono::steady_clock::now() - interrupted, std::chrono::seconds(15));
    EXPECT_NE(run.err.find("stopped it"), std::string::npos) << run.err;
    EXPECT_EQ(scratch.names(), std::vector<std::string>{"bin"});
}

struct AwkwardName {
    const char* case_name;
    const char* name;
    const char* frames; // what ffprobe counts in the file, or "" for a y4m read back here
};

void PrintTo(const AwkwardName& awkward, std::ostream* out) {
    *out << awkward.case_name;
}

class AwkwardlyNamed : public testing::TestWithParam<AwkwardName> {};

// A name is a name, whatever ffmpeg would make of it on its own command line: a protocol
// ("file:", "pipe:", "md5:") or an option (a leading dash). The file that was there is replaced
// and nothing else is made, nor written to the terminal.
TEST_P(AwkwardlyNamed, RecordingGoesToTheFileNamed) {
    const std::string name = GetParam().name;
    const bool y4m = name.find(".y4m") != std::string::npos;
    if (!y4m && !have_program("ffprobe")) {
        GTEST_SKIP() << "ffprobe is not installed";
    }
    ScratchDirectory scratch;
    run_shell("echo old > '" + scratch / name + "'");
    const Finished run = run_trails(
        scratch, {"--headless", "--key-at", "30", "--record=" + name, "--record-range", "0:19"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(scratch.names(), std::vector<std::string>{name});
    if (y4m) {
        const auto video = read_y4m(scratch / name);
        ASSERT_TRUE(video);
        EXPECT_EQ(video->frames, 20);
    } else {
        EXPECT_EQ(probe("file:" + scratch / name, "nb_read_frames"),
                  std::string("nb_read_frames=") + GetParam().frames + "\n");
    }
}

INSTANTIATE_TEST_SUITE_P(Recording, AwkwardlyNamed,
                         testing::Values(AwkwardName{"FileProtocolMp4", "file:x.mp4", "20"},
                                         AwkwardName{"PipeProtocolMp4", "pipe:x.mp4", "20"},
                                         AwkwardName{"Md5ProtocolMkv", "md5:x.mkv", "20"},
                                         AwkwardName{"FileProtocolWebm", "file:x.webm", "20"},
                                         AwkwardName{"FileProtocolGif", "file:x.gif", "10"},
                                         AwkwardName{"PipeProtocolGif", "pipe:x.gif", "10"},
                                         AwkwardName{"FileProtocolY4m", "file:x.y4m", ""},
                                         AwkwardName{"DashMp4", "-x.mp4", "20"},
                                         AwkwardName{"DashMkv", "-x.mkv", "20"},
                                         AwkwardName{"DashWebm", "-x.webm", "20"},
                                         AwkwardName{"DashGif", "-x.gif", "10"},
                                         AwkwardName{"DashY4m", "-x.y4m", ""}),
                         [](const auto& info) { return std::string(info.param.case_name); });
} // namespace
