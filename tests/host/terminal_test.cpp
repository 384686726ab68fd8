// The terminal, for real (tmux): the view's colour cells in the colours the terminal takes, a
// key ends the show, the terminal is handed back as it was; a dumb terminal is refused, and
// the lines a headless run keeps up to date fit a narrow one.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>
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

// Any 256-colour palette entry other than black (0 or 16), as tmux reports the cells it holds.
bool has_palette_cells(const std::string& screen) {
    static const std::regex colour("\x1b\\[(?:[0-9;]*;)?[34]8;5;([0-9]+)");
    for (auto it = std::sregex_iterator(screen.begin(), screen.end(), colour);
         it != std::sregex_iterator(); ++it) {
        if ((*it)[1] != "0" && (*it)[1] != "16") {
            return true;
        }
    }
    return false;
}

// The rows of the screen that hold anything but spaces, as they read (attributes and trailing
// spaces taken out).
std::vector<std::string> text_rows(const std::string& screen) {
    static const std::regex attributes("\x1b\\[[0-9;]*m");
    std::vector<std::string> rows;
    std::istringstream lines(screen);
    for (std::string line; std::getline(lines, line);) {
        line = std::regex_replace(line, attributes, "");
        line.erase(line.find_last_not_of(' ') + 1);
        if (!line.empty()) {
            rows.push_back(line);
        }
    }
    return rows;
}

// A command in a tmux pane, run by a shell that notes the terminal's settings before and after,
// and the command's exit status. In the command, "$TRAILS" is the program.
class TerminalRun : public testing::Test {
  protected:
    void SetUp() override {
        if (!have_program("tmux")) {
            GTEST_SKIP() << "tmux is not installed";
        }
    }

    void start(const std::string& command, int columns = 100, int rows = 30) {
        {
            std::ofstream script(scratch / "run.sh");
            script << "cd '" << scratch.path() << "'\n"
                   << "TRAILS='" << TRAILS_EXECUTABLE << "'\n"
                   << "stty -g > before\n"
                   << command << "\n"
                   << "echo $? > status\n"
                   << "stty -g > after\n"
                   << "sleep 60\n";
        }
        ASSERT_EQ(run_shell(tmux.tmux() + " new-session -d -x " + std::to_string(columns) + " -y " +
                            std::to_string(rows) + " 'sh " + scratch / "run.sh" + "'"),
                  0);
    }

    // trails --terminal, in 24-bit colour unless `environment` says otherwise, with its
    // messages kept in a file.
    void start_terminal_view(const std::string& environment = "COLORTERM=truecolor",
                             const std::string& arguments = "") {
        start(environment + " \"$TRAILS\" --terminal " + arguments + " 2> errors");
        ASSERT_TRUE(eventually(10, [&] { return tmux.query("#{alternate_on}") == "1"; }));
    }

    std::string screen() const { return shell_output(tmux.tmux() + " capture-pane -p -e"); }
    int trails_pid() const {
        return std::atoi(shell_output("pgrep -P " + tmux.query("#{pane_pid}")).c_str());
    }

    // Waits for trails to end; its status, and the terminal handed back as it was found.
    void expect_ended_and_restored(const std::string& status) {
        ASSERT_TRUE(eventually(20, [&] { return !read_file(scratch / "after").empty(); }));
        EXPECT_EQ(read_file(scratch / "status"), status + "\n");
        EXPECT_EQ(read_file(scratch / "after"), read_file(scratch / "before"));
        EXPECT_EQ(tmux.query("#{alternate_on}"), "0");
        EXPECT_EQ(tmux.query("#{cursor_flag}"), "1");
    }

    ScratchDirectory scratch;
    Tmux tmux;
};

TEST_F(TerminalRun, ShowsColourCellsFollowsResizesAndEndsOnAKey) {
    start_terminal_view();
    EXPECT_EQ(tmux.query("#{cursor_flag}"), "0");
    std::string shown;
    EXPECT_TRUE(eventually(10, [&] {
        shown = screen();
        return has_colour_cells(shown);
    })) << shown;

    // Narrower than 4:3: the picture is redrawn 40 columns wide, 15 rows tall, centred in the
    // rows above the timeline's.
    run_shell(tmux.tmux() + " resize-window -x 40 -y 30");
    EXPECT_TRUE(eventually(5, [&] {
        shown = screen();
        std::vector<int> rows = rows_in_use(shown);
        if (rows.empty() || rows.back() != 29) {
            return false;
        }
        rows.pop_back();
        return !rows.empty() && rows.front() >= 7 && rows.back() <= 21;
    })) << shown;

    run_shell(tmux.tmux() + " send-keys q");
    expect_ended_and_restored("0");
    EXPECT_EQ(read_file(scratch / "errors"), "");
}

// Where COLORTERM does not promise 24-bit colour, the 256-colour palette.
TEST_F(TerminalRun, UsesThePaletteWithoutTruecolour) {
    start_terminal_view("TERM=xterm-256color COLORTERM=");
    std::string shown;
    EXPECT_TRUE(eventually(10, [&] {
        shown = screen();
        return has_palette_cells(shown);
    })) << shown;
    EXPECT_FALSE(has_colour_cells(shown)) << shown;
    run_shell(tmux.tmux() + " send-keys q");
    expect_ended_and_restored("0");
}

// A dumb terminal cannot show the picture: refused, and the terminal left alone.
TEST_F(TerminalRun, RefusesADumbTerminal) {
    start("TERM=dumb \"$TRAILS\" --terminal 2> errors");
    expect_ended_and_restored("69");
    EXPECT_NE(read_file(scratch / "errors").find("TERM=dumb"), std::string::npos);
}

// A recording is no picture for a terminal: one that would go there is refused.
TEST_F(TerminalRun, RefusesARecordingOntoTheTerminal) {
    start("\"$TRAILS\" --headless --record - --format y4m 2> errors");
    expect_ended_and_restored("64");
    EXPECT_NE(read_file(scratch / "errors").find("--record -: standard output is a terminal"),
              std::string::npos)
        << read_file(scratch / "errors");
}

// A show that fails says so in its own words (or not at all); on a terminal one more line says
// what its status means.
TEST_F(TerminalRun, SaysWhatTheStatusOfAFailedShowMeans) {
    start("\"$TRAILS\" --headless --card no-vbe");
    expect_ended_and_restored("1");
    EXPECT_NE(screen().find("trails: the show ended with status 1: no VBE 2.0 controller"),
              std::string::npos)
        << screen();
}

// A terminal that says it is 65535 cells square, with too little memory for a picture that
// size: the writer's failure ends the run as any other does, one line, and the terminal back.
TEST_F(TerminalRun, AFailureOfTheWriterEndsTheRunWithItsLine) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers need more address space than the limit leaves";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
    GTEST_SKIP() << "the sanitizers need more address space than the limit leaves";
#endif
#endif
    start("stty rows 65535 cols 65535; ulimit -v 3000000; \"$TRAILS\" --terminal 2> errors");
    expect_ended_and_restored("255");
    EXPECT_EQ(read_file(scratch / "errors"), "trails: out of memory\n");
}

// The progress line and the notice after an interrupt stay on one row of a narrow terminal
// (the encoder is stuck, so neither changes while the screen is read).
TEST_F(TerminalRun, StatusLinesFitANarrowTerminal) {
    start(install_stuck_ffmpeg(scratch) + " \"$TRAILS\" --headless --record show.mp4", 30, 8);
    std::vector<std::string> rows;
    EXPECT_TRUE(eventually(10, [&] {
        rows = text_rows(screen());
        return rows.size() == 1 && rows[0].find("fps") != std::string::npos;
    })) << screen();
    ASSERT_FALSE(rows.empty());
    EXPECT_LE(rows[0].size(), 29u) << rows[0];

    ::kill(trails_pid(), SIGINT);
    EXPECT_TRUE(eventually(5, [&] {
        rows = text_rows(screen());
        return rows.size() == 1 && rows[0].rfind("trails: stopping", 0) == 0;
    })) << screen();
    ASSERT_FALSE(rows.empty());
    EXPECT_LE(rows[0].size(), 29u) << rows[0];
    expect_ended_and_restored("130");
}

// After an interrupt the notice stays on the screen, and a last line says what became of the
// files: completed and kept after one interrupt, none written after a second.
TEST_F(TerminalRun, SaysWhatAnInterruptLeftOfTheFiles) {
    start("\"$TRAILS\" --headless --loop --frame-hashes hashes.txt");
    ASSERT_TRUE(eventually(10, [&] { return screen().find("fps") != std::string::npos; }))
        << screen();
    ::kill(trails_pid(), SIGINT);
    expect_ended_and_restored("130");
    const std::vector<std::string> rows = text_rows(screen());
    ASSERT_EQ(rows.size(), 2u) << screen();
    EXPECT_EQ(rows[0], "trails: stopping; press Ctrl+C again to stop at once");
    EXPECT_EQ(rows[1].rfind("trails: stopped after ", 0), 0u) << rows[1];
    EXPECT_NE(rows[1].find("; the files were completed and kept"), std::string::npos) << rows[1];
    EXPECT_TRUE(file_exists(scratch / "hashes.txt"));
}

TEST_F(TerminalRun, SaysThatASecondInterruptLeftNoFile) {
    start(install_stuck_ffmpeg(scratch) + " \"$TRAILS\" --headless --record show.mp4");
    ASSERT_TRUE(eventually(10, [&] { return screen().find("fps") != std::string::npos; }))
        << screen();
    ::kill(trails_pid(), SIGINT);
    ASSERT_TRUE(eventually(5, [&] {
        return screen().find("trails: stopping") != std::string::npos;
    })) << screen();
    ::kill(trails_pid(), SIGINT);
    expect_ended_and_restored("130");
    const std::vector<std::string> rows = text_rows(screen());
    EXPECT_EQ(rows,
              (std::vector<std::string>{"trails: stopping; press Ctrl+C again to stop at once",
                                        "trails: stopped at once; no file was written"}))
        << screen();
    EXPECT_FALSE(file_exists(scratch / "show.mp4"));
}

struct Ending {
    const char* name;
    std::vector<int> signals;
    const char* status;
};

void PrintTo(const Ending& ending, std::ostream* out) {
    *out << ending.name;
}

class TerminalEnding : public TerminalRun, public testing::WithParamInterface<Ending> {};

// Interrupts wind the show down or stop it, as does a quit; the terminal is given back in
// every case.
TEST_P(TerminalEnding, RestoresTheTerminal) {
    start_terminal_view();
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
// until the watcher steps on with '.', which shows one; Ctrl+P resumes, and a key still ends
// the show. The times are the monotonic clock's, the test's and the timing log's alike.
TEST_F(TerminalRun, StartsPausedAtItsScanOutAndStepsOn) {
    start_terminal_view("COLORTERM=truecolor", "--seek 700 --start-paused --timing-log times.txt");
    std::string shown;
    EXPECT_TRUE(eventually(10, [&] {
        shown = screen();
        return has_colour_cells(shown);
    })) << shown;
    const auto now = [] { return std::chrono::steady_clock::now().time_since_epoch().count(); };
    // The pause is held for a second and a half.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    const std::string held = screen();
    const long long step_sent = now();
    run_shell(tmux.tmux() + " send-keys .");
    EXPECT_TRUE(eventually(10, [&] { return screen() != held; }));
    const std::string stepped = screen();
    const long long resume_sent = now();
    run_shell(tmux.tmux() + " send-keys C-p");
    // The status line goes, then the show moves on.
    EXPECT_TRUE(eventually(10, [&] { return screen() != stepped; }));
    const std::string resumed = screen();
    EXPECT_TRUE(eventually(10, [&] { return screen() != resumed; }));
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
    // None while the pause held; the step brought one, and the next came with Ctrl+P.
    EXPECT_GE(at[701] - at[700], 1'500'000'000LL);
    EXPECT_GE(at[701], step_sent);
    EXPECT_LT(at[701], resume_sent);
    EXPECT_GE(at[702], resume_sent);
}

// The bottom row is the timeline as text, status and all: paused at the seek, then one scan-out
// on after a step, then playing; the picture keeps to the rows above it.
TEST_F(TerminalRun, TheBottomRowIsTheTimelineAsText) {
    start_terminal_view("COLORTERM=truecolor", "--seek 2000 --start-paused");
    const auto bottom_row = [&] {
        const std::vector<std::string> rows = text_rows(screen());
        return rows.empty() ? std::string() : rows.back();
    };
    std::string row;
    EXPECT_TRUE(eventually(10, [&] {
        row = bottom_row();
        return row.find(" paused   0:28.54  #2000  ") == 0;
    })) << row;
    for (const char* word : {"|fountain", "|flow", "1x"}) {
        EXPECT_NE(row.find(word), std::string::npos) << word << " in " << row;
    }
    const std::string screen_rows = shell_output(tmux.tmux() + " capture-pane -p");
    EXPECT_EQ(static_cast<int>(std::count(screen_rows.begin(), screen_rows.end(), '\n')), 30);
    EXPECT_EQ(rows_in_use(screen()).back(), 29);

    run_shell(tmux.tmux() + " send-keys .");
    EXPECT_TRUE(eventually(10, [&] {
        row = bottom_row();
        return row.find(" paused   0:28.55  #2001  ") == 0;
    })) << row;
    run_shell(tmux.tmux() + " send-keys C-p");
    EXPECT_TRUE(eventually(10, [&] {
        row = bottom_row();
        return row.find(" playing  ") == 0;
    })) << row;
    run_shell(tmux.tmux() + " send-keys q");
    expect_ended_and_restored("0");
}

struct Suspension {
    const char* name;
    const char* command; // typed at an interactive shell; "$TRAILS" is the program
};

void PrintTo(const Suspension& suspension, std::ostream* out) {
    *out << suspension.name;
}

class TerminalSuspension : public TerminalRun, public testing::WithParamInterface<Suspension> {
  protected:
    // The process called `name` on the pane's terminal, or 0.
    int pid_on_pane(const std::string& name) const {
        std::istringstream processes(
            shell_output("ps -o pid=,comm= -t " + tmux.query("#{pane_tty}")));
        int pid = 0;
        for (std::string command; processes >> pid >> command;) {
            if (command == name) {
                return pid;
            }
        }
        return 0;
    }
    // The process's state letter (R, S, T, ...), or 0 when it is gone.
    static char state_of(int pid) {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string line;
        std::getline(stat, line);
        const size_t name_end = line.rfind(')');
        return name_end == std::string::npos || name_end + 2 >= line.size() ? 0
                                                                            : line[name_end + 2];
    }
};

// Ctrl+Z gives the shell its terminal back with trails stopped, and `fg` brings the picture
// back, whether the shell started trails or a wrapper that stops at once (as `sh -c` or make).
TEST_P(TerminalSuspension, CtrlZThenFgBringsThePictureBack) {
    ASSERT_EQ(run_shell(tmux.tmux() + " new-session -d -x 100 -y 30 'bash --norc --noprofile -i'"),
              0);
    run_shell(tmux.tmux() + " send-keys \"cd '" + scratch.path() + "'; TRAILS='" +
              TRAILS_EXECUTABLE + "'; export COLORTERM=truecolor\" Enter");
    run_shell(tmux.tmux() + " send-keys '" + GetParam().command + "' Enter");
    ASSERT_TRUE(eventually(10, [&] { return has_colour_cells(screen()); })) << screen();
    const int pid = pid_on_pane("trails");
    ASSERT_GT(pid, 0);

    run_shell(tmux.tmux() + " send-keys C-z");
    EXPECT_TRUE(eventually(10, [&] {
        return state_of(pid) == 'T' && tmux.query("#{alternate_on}") == "0";
    })) << state_of(pid);

    run_shell(tmux.tmux() + " send-keys fg Enter");
    EXPECT_TRUE(eventually(10, [&] {
        return state_of(pid) != 'T' && tmux.query("#{alternate_on}") == "1" &&
               has_colour_cells(screen());
    })) << state_of(pid);

    run_shell(tmux.tmux() + " send-keys q");
    ASSERT_TRUE(eventually(20, [&] { return state_of(pid) == 0; }));
    // The status of the job that `fg` brought back, once the shell has it.
    run_shell(tmux.tmux() + " send-keys 'echo $? > status' Enter");
    EXPECT_TRUE(eventually(10, [&] { return read_file(scratch / "status") == "0\n"; }))
        << read_file(scratch / "status") << read_file(scratch / "errors");
}

INSTANTIATE_TEST_SUITE_P(
    Terminal, TerminalSuspension,
    testing::Values(Suspension{"Direct", "\"$TRAILS\" --terminal 2> errors"},
                    // A wrapper that does not hand its place to trails (as `sh -c 'trails'` may).
                    Suspension{"UnderAWrapper",
                               "sh -c \"\\\"$TRAILS\\\" --terminal 2> errors; true\""}),
    [](const auto& info) { return std::string(info.param.name); });
} // namespace
