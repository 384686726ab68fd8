// Signals from whoever runs the program: ignored ones stay ignored, one in the first moments
// winds the run down like any other, and one after the show's end still decides the status and
// what the files become.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "trails_process.h"

namespace {
const std::string WHOLE_SHOW_HASHES =
    read_file(std::string(TRAILS_SOURCE_DIR) + "/tests/data/hashes-nokey.txt");

void write_file(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// The signals process `pid` catches, from the kernel's account of it.
uint64_t caught_signals(pid_t pid) {
    std::istringstream status(read_file("/proc/" + std::to_string(pid) + "/status"));
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("SigCgt:", 0) == 0) {
            return std::stoull(line.substr(7), nullptr, 16);
        }
    }
    return 0;
}

size_t lines(const std::string& text) {
    return static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
}

bool catches(pid_t pid, int number) {
    return (caught_signals(pid) >> (number - 1) & 1) != 0;
}

struct IgnoredSignal {
    const char* name;
    int number;
};

void PrintTo(const IgnoredSignal& ignored, std::ostream* out) {
    *out << ignored.name;
}

class IgnoredByTheCaller : public testing::TestWithParam<IgnoredSignal> {};

// `nohup trails`, `trap '' INT`: the signal does nothing, and the show plays to its end.
TEST_P(IgnoredByTheCaller, StaysIgnored) {
    ScratchDirectory scratch;
    ASSERT_EQ(::mkfifo((scratch / "hashes").c_str(), 0600), 0);
    TrailsProcess trails(scratch, {"--headless", "--frame-hashes", "hashes"}, {},
                         {GetParam().number});
    // Its handlers are in place (it notes a terminal's resize), and it waits for the FIFO's
    // reader, so the signal comes while it runs.
    ASSERT_TRUE(eventually(20, [&] { return catches(trails.pid(), SIGWINCH); }));
    EXPECT_FALSE(catches(trails.pid(), GetParam().number));
    trails.signal(GetParam().number);
    std::string hashes;
    std::thread reader([&] { hashes = read_file(scratch / "hashes"); });
    const Finished run = trails.wait(120);
    // A reader still waiting for a writer gets one that writes nothing.
    const int nobody = ::open((scratch / "hashes").c_str(), O_WRONLY | O_NONBLOCK);
    if (nobody >= 0) {
        ::close(nobody);
    }
    reader.join();
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(hashes == WHOLE_SHOW_HASHES) << lines(hashes) << " lines of hashes";
}

INSTANTIATE_TEST_SUITE_P(Signals, IgnoredByTheCaller,
                         testing::Values(IgnoredSignal{"Hangup", SIGHUP},
                                         IgnoredSignal{"Interrupt", SIGINT},
                                         IgnoredSignal{"Terminate", SIGTERM},
                                         IgnoredSignal{"Quit", SIGQUIT}),
                         [](const auto& info) { return std::string(info.param.name); });

// The program's first words go to a pipe that is full: a signal while it waits there is an
// interrupt like any other (130), not the end of the process (143), and the words are whole.
TEST(Signals, AnInterruptBeforeTheRunIsOneLikeAnyOther) {
    for (const int number : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(number);
        int pipe_ends[2];
        ASSERT_EQ(::pipe(pipe_ends), 0);
        ::fcntl(pipe_ends[1], F_SETFL, O_NONBLOCK);
        const std::string filler(4096, 'x');
        size_t filled = 0;
        for (ssize_t n = 0; (n = ::write(pipe_ends[1], filler.data(), filler.size())) > 0;) {
            filled += static_cast<size_t>(n);
        }
        ::fcntl(pipe_ends[1], F_SETFL, 0);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::dup2(pipe_ends[1], STDOUT_FILENO);
            ::close(pipe_ends[0]);
            ::close(pipe_ends[1]);
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, STDERR_FILENO);
            ::execl(TRAILS_EXECUTABLE, TRAILS_EXECUTABLE, "--help", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(pipe_ends[1]);
        // Blocked in its first write.
        const std::string syscall_path = "/proc/" + std::to_string(pid) + "/syscall";
        const std::string in_write = std::to_string(SYS_write) + " ";
        ASSERT_TRUE(
            eventually(20, [&] { return read_file(syscall_path).rfind(in_write, 0) == 0; }));
        ::kill(pid, number);
        std::string text;
        char buffer[65536];
        for (ssize_t n = 0; (n = ::read(pipe_ends[0], buffer, sizeof buffer)) > 0;) {
            text.append(buffer, static_cast<size_t>(n));
        }
        ::close(pipe_ends[0]);
        int status = 0;
        ::waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), 130);
        ASSERT_GT(text.size(), filled);
        EXPECT_NE(text.find("Usage"), std::string::npos);
        EXPECT_EQ(text.back(), '\n');
    }
}

struct LateSignal {
    const char* name;
    std::vector<int> signals;
    int status;
    bool files_made; // or every file as it was
};

void PrintTo(const LateSignal& late, std::ostream* out) {
    *out << late.name;
}

class AfterTheShow : public testing::TestWithParam<LateSignal> {};

// The show has ended and a GIF's second pass is under way (held there by an ffmpeg that waits
// for the test): the signal gives the status it always gives, and the files follow its rule.
TEST_P(AfterTheShow, DecidesTheStatusAndTheFiles) {
    const std::string real_ffmpeg = shell_output("command -v ffmpeg | tr -d '\\n'");
    if (real_ffmpeg.empty()) {
        GTEST_SKIP() << "ffmpeg is not installed";
    }
    ScratchDirectory scratch;
    const std::string bin = scratch / "bin";
    ::mkdir(bin.c_str(), 0755);
    {
        std::ofstream script(bin + "/ffmpeg");
        script << "#!/bin/sh\n"
               << "case \"$*\" in *paletteuse*)\n"
               << "  : > '" << bin << "/second-pass'\n"
               << "  while [ ! -e '" << bin << "/go' ]; do sleep 0.01; done ;;\n"
               << "esac\n"
               << "exec '" << real_ffmpeg << "' \"$@\"\n";
    }
    ::chmod((bin + "/ffmpeg").c_str(), 0755);
    for (const char* name : {"hashes.txt", "show.gif", "shot.png"}) {
        write_file(scratch / name, "old\n");
    }
    const char* path = std::getenv("PATH");
    TrailsProcess trails(scratch,
                         {"--headless", "--frame-hashes", "hashes.txt", "--record", "show.gif",
                          "--record-range", "0:20", "--screenshot", "5:shot.png"},
                         {"PATH=" + bin + ":" + (path != nullptr ? path : "/usr/bin:/bin")});
    ASSERT_TRUE(eventually(60, [&] { return file_exists(bin + "/second-pass"); }));
    for (const int number : GetParam().signals) {
        trails.signal(number);
    }
    write_file(bin + "/go", "");
    const Finished run = trails.wait(120);
    EXPECT_EQ(run.status, GetParam().status) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(scratch.names(),
              (std::vector<std::string>{"bin", "hashes.txt", "shot.png", "show.gif"}));
    if (GetParam().files_made) {
        const std::string hashes = read_file(scratch / "hashes.txt");
        EXPECT_TRUE(hashes == WHOLE_SHOW_HASHES) << lines(hashes) << " lines of hashes";
        EXPECT_EQ(read_file(scratch / "show.gif").substr(0, 6), "GIF89a");
        EXPECT_EQ(read_file(scratch / "shot.png").substr(1, 3), "PNG");
    } else {
        for (const char* name : {"hashes.txt", "show.gif", "shot.png"}) {
            EXPECT_EQ(read_file(scratch / name), "old\n") << name;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Signals, AfterTheShow,
                         testing::Values(LateSignal{"Interrupt", {SIGINT}, 130, true},
                                         LateSignal{
                                             "InterruptTwice", {SIGINT, SIGTERM}, 130, false},
                                         LateSignal{"Terminate", {SIGTERM}, 130, true},
                                         LateSignal{"Quit", {SIGQUIT}, 131, false}),
                         [](const auto& info) { return std::string(info.param.name); });
} // namespace
