// How a run ends when the host fails or an output's reader stops reading: with a status and
// one line, nothing left behind, and never stuck past the signals that stop it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <string>
#include <vector>

#include "host/core/exit_status.h"
#include "trails_process.h"

namespace {
#if defined(__SANITIZE_ADDRESS__)
constexpr bool ADDRESS_SANITIZER = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool ADDRESS_SANITIZER = true;
#else
constexpr bool ADDRESS_SANITIZER = false;
#endif
#else
constexpr bool ADDRESS_SANITIZER = false;
#endif

// A failure that is no HostError of ours (the system refusing a thread, memory running out)
// still ends the run with 255 and one line, and the temporaries go.
TEST(RunEndings, AnyFailureEndsWithAStatusOneLineAndNoTemporaries) {
    struct Case {
        const char* name;
        const char* limit; // for the shell's ulimit
        const char* arguments;
        const char* error;
    };
    const Case cases[] = {
        // A default thread stack of 1 TB: no thread can start, the program's own stack is fine
        // (within 4 GB of address space, so that it holds where the system overcommits too).
        {"thread", ADDRESS_SANITIZER ? "-s 1073741824" : "-s 1073741824 && ulimit -v 4000000",
         "--frame-hashes hashes.txt",
         "trails: the system refused: Resource temporarily unavailable\n"},
        // 400 MB of address space: a 1 GB picture cannot be had.
        {"memory", "-v 400000",
         "--frame-hashes hashes.txt --picture-size 16384x16384 --screenshot 5:big.png",
         "trails: out of memory\n"},
    };
    for (const Case& c : cases) {
        if (ADDRESS_SANITIZER && std::string(c.name) == "memory") {
            continue; // the sanitizer's shadow memory needs more address space than that
        }
        const ScratchDirectory scratch;
        const int status =
            run_shell("cd '" + scratch.path() + "' && ulimit " + c.limit + " && exec '" +
                      TRAILS_EXECUTABLE + "' --headless " + c.arguments + " 2> errors");
        EXPECT_EQ(status, EXIT_FATAL) << c.name;
        EXPECT_EQ(read_file(scratch / "errors"), c.error) << c.name;
        EXPECT_EQ(scratch.names(), std::vector<std::string>{"errors"}) << c.name;
    }
}

// Whether `signal` waits for `pid` to take it.
bool signal_pending(pid_t pid, int signal) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("ShdPnd:", 0) == 0 || line.rfind("SigPnd:", 0) == 0) {
            const unsigned long long mask = std::stoull(line.substr(7), nullptr, 16);
            if ((mask >> (signal - 1)) & 1) {
                return true;
            }
        }
    }
    return false;
}

struct BlockedReader {
    const char* name;
    std::vector<std::string> arguments; // writing to "out", a FIFO
    std::vector<int> signals;
    int status;
    const char* error; // nullptr: not checked
};

void PrintTo(const BlockedReader& c, std::ostream* out) {
    *out << c.name;
}

class RunStops : public testing::TestWithParam<BlockedReader> {};

// An output's reader that has stopped reading (its pipe full) does not keep the run from
// stopping: a second interrupt or a quit stops it at once, and after one interrupt a reader
// that takes nothing for 5 seconds stops it.
TEST_P(RunStops, WhileAReaderTakesNothing) {
    const ScratchDirectory scratch;
    const BlockedReader& c = GetParam();
    const std::string fifo = scratch / c.arguments.back();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    const int room = ::fcntl(reader, F_SETPIPE_SZ, 4096);
    ASSERT_GT(room, 0);
    std::vector<std::string> arguments{"--headless"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    TrailsProcess trails(scratch, arguments);
    ASSERT_TRUE(eventually(30, [&] {
        int queued = 0;
        // Half full, and never read: the writer is stuck there or soon will be.
        return ::ioctl(reader, FIONREAD, &queued) == 0 && queued > room / 2;
    })) << "the pipe never filled";
    for (const int signal : c.signals) {
        // One at a time: a signal sent while the same one is pending is lost.
        trails.signal(signal);
        EXPECT_TRUE(eventually(10, [&] { return !signal_pending(trails.pid(), signal); }));
    }
    const Finished finished = trails.wait(20);
    ::close(reader);
    EXPECT_EQ(finished.status, c.status) << finished.err;
    if (c.error != nullptr) {
        EXPECT_EQ(finished.err, c.error);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, RunStops,
    testing::Values(
        BlockedReader{"HashesInterruptedTwice",
                      {"--frame-hashes", "hashes.txt"},
                      {SIGINT, SIGINT},
                      EXIT_INTERRUPTED,
                      nullptr},
        BlockedReader{"Y4mTerminatedThenInterrupted",
                      {"--record", "show.y4m"},
                      {SIGTERM, SIGINT},
                      EXIT_INTERRUPTED,
                      nullptr},
        BlockedReader{
            "TimingLogQuit", {"--timing-log", "times.txt"}, {SIGQUIT}, EXIT_QUIT, nullptr},
        // The show winds down to its last picture, which the pipe cannot take.
        BlockedReader{"Y4mTerminatedOnce",
                      {"--record", "show.y4m"},
                      {SIGTERM},
                      EXIT_INTERRUPTED,
                      "trails: show.y4m took nothing in for 5 seconds after the interrupt: "
                      "stopped\n"}),
    [](const auto& info) { return std::string(info.param.name); });
} // namespace
