// The terminal view, in a real terminal (tmux): colour cells on the screen, a key ends the
// show, and the terminal is handed back as it was.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <unistd.h>

#include "trails_process.h"

namespace {
class Tmux {
  public:
    Tmux() : socket_("trails-test-" + std::to_string(::getpid())) {}
    ~Tmux() { run_shell(tmux() + " kill-server 2>/dev/null"); }

    std::string tmux() const { return "tmux -L " + socket_ + " -f /dev/null"; }
    std::string query(const std::string& format) const {
        std::string out = shell_output(tmux() + " display -p '" + format + "'");
        while (!out.empty() && out.back() == '\n') {
            out.pop_back();
        }
        return out;
    }

  private:
    std::string socket_;
};

// Any 24-bit colour other than black, as tmux reports the cells it holds.
bool has_colour_cells(const std::string& screen) {
    static const std::regex colour("\x1b\\[(?:[0-9;]*;)?[34]8;2;([0-9]+);([0-9]+);([0-9]+)");
    for (auto it = std::sregex_iterator(screen.begin(), screen.end(), colour);
         it != std::sregex_iterator(); ++it) {
        if ((*it)[1] != "0" || (*it)[2] != "0" || (*it)[3] != "0") {
            return true;
        }
    }
    return false;
}

// The rows of the screen that hold any character other than a space.
std::vector<int> rows_in_use(const std::string& screen) {
    static const std::regex attributes("\x1b\\[[0-9;]*m");
    std::vector<int> rows;
    std::istringstream lines(screen);
    int row = 0;
    for (std::string line; std::getline(lines, line); ++row) {
        if (std::regex_replace(line, attributes, "").find_first_not_of(' ') != std::string::npos) {
            rows.push_back(row);
        }
    }
    return rows;
}

// trails --terminal in a tmux pane of 100 x 30, in a shell that notes the terminal's settings
// before and after, and trails' exit status.
class TerminalRun : public testing::Test {
  protected:
    void SetUp() override {
        if (!have_program("tmux")) {
            GTEST_SKIP() << "tmux is not installed";
        }
        {
            std::ofstream script(scratch / "run.sh");
            script << "cd '" << scratch.path() << "'\n"
                   << "stty -g > before\n"
                   << "'" << TRAILS_EXECUTABLE << "' --terminal " << extra_arguments()
                   << " 2> errors\n"
                   << "echo $? > status\n"
                   << "stty -g > after\n"
                   << "sleep 60\n";
        }
        ASSERT_EQ(
            run_shell(tmux.tmux() + " new-session -d -x 100 -y 30 'sh " + scratch / "run.sh" + "'"),
            0);
        ASSERT_TRUE(eventually(10, [&] { return tmux.query("#{alternate_on}") == "1"; }));
    }

    virtual std::string extra_arguments() const { return ""; }

    std::string screen() const { return shell_output(tmux.tmux() + " capture-pane -p -e"); }
    int trails_pid() const {
        return std::atoi(shell_output("pgrep -P " + tmux.query("#{pane_pid}")).c_str());
    }

    // Waits for trails to end; its status, and the terminal handed back as it was found.
    void expect_ended_and_restored(const std::string& status) {
        ASSERT_TRUE(eventually(10, [&] { return !read_file(scratch / "after").empty(); }));
        EXPECT_EQ(read_file(scratch / "status"), status + "\n");
        EXPECT_EQ(read_file(scratch / "after"), read_file(scratch / "before"));
        EXPECT_EQ(tmux.query("#{alternate_on}"), "0");
        EXPECT_EQ(tmux.query("#{cursor_flag}"), "1");
    }

    ScratchDirectory scratch;
    Tmux tmux;
};

TEST_F(TerminalRun, ShowsColourCellsFollowsResizesAndEndsOnAKey) {
    EXPECT_EQ(tmux.query("#{cursor_flag}"), "0");
    std::string shown;
    EXPECT_TRUE(eventually(10, [&] {
        shown = screen();
        return has_colour_cells(shown);
    })) << shown;

    // Narrower than 4:3: the picture is redrawn 40 columns wide, 15 rows tall, centred.
    run_shell(tmux.tmux() + " resize-window -x 40 -y 30");
    EXPECT_TRUE(eventually(5, [&] {
        shown = screen();
        const std::vector<int> rows = rows_in_use(shown);
        return !rows.empty() && rows.front() >= 7 && rows.back() <= 21;
    })) << shown;

    run_shell(tmux.tmux() + " send-keys q");
    expect_ended_and_restored("0");
    EXPECT_EQ(read_file(scratch / "errors"), "");
}

struct Ending {
    const char* name;
    std::vector<int> signals;
    const char* status;
};

class TerminalEnding : public TerminalRun, public testing::WithParamInterface<Ending> {};

// Interrupts wind the show down or stop it; a crash-like signal kills it. The terminal is
// given back in every case.
TEST_P(TerminalEnding, RestoresTheTerminal) {
    const int pid = trails_pid();
    ASSERT_GT(pid, 0);
    for (const int signal : GetParam().signals) {
        ::kill(pid, signal);
    }
    expect_ended_and_restored(GetParam().status);
}

INSTANTIATE_TEST_SUITE_P(Terminal, TerminalEnding,
                         testing::Values(Ending{"Interrupt", {SIGINT}, "130"},
                                         Ending{"InterruptTwice", {SIGINT, SIGINT}, "130"},
                                         Ending{"Terminate", {SIGTERM}, "130"},
                                         Ending{"Quit", {SIGQUIT}, "131"}),
                         [](const auto& info) { return std::string(info.param.name); });
// Started at a seek and paused there: the scan-outs up to it come on virtual time, then none
// until the watcher steps on with '.'; Ctrl+P resumes, and a key still ends the show.
class TerminalSeek : public TerminalRun {
  protected:
    std::string extra_arguments() const override {
        return "--seek 700 --start-paused --timing-log times.txt";
    }
};

TEST_F(TerminalSeek, StartsPausedAtItsScanOutAndStepsOn) {
    std::string shown;
    EXPECT_TRUE(eventually(10, [&] {
        shown = screen();
        return has_colour_cells(shown);
    })) << shown;
    ::usleep(1'500'000);
    run_shell(tmux.tmux() + " send-keys .");
    ::usleep(300'000);
    run_shell(tmux.tmux() + " send-keys C-p");
    ::usleep(300'000);
    run_shell(tmux.tmux() + " send-keys q");
    expect_ended_and_restored("0");

    std::ifstream log(scratch / "times.txt");
    std::vector<long long> at;
    long long index = 0;
    long long nanoseconds = 0;
    while (log >> index >> nanoseconds) {
        ASSERT_EQ(index, static_cast<long long>(at.size()));
        at.push_back(nanoseconds);
    }
    ASSERT_GT(at.size(), 702u);
    // 700 scan-outs take ten seconds in real time.
    EXPECT_LT(at[700] - at[0], 5'000'000'000LL);
    // Paused for the second and a half before the step, and until Ctrl+P after it.
    EXPECT_GE(at[701] - at[700], 1'500'000'000LL);
    EXPECT_GE(at[702] - at[701], 250'000'000LL);
}
} // namespace
