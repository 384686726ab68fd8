// The terminal view, in a real terminal (tmux): colour cells on the screen, a key ends the
// show, and the terminal is handed back as it was.
#include <gtest/gtest.h>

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

TEST(Terminal, ShowsColourCellsEndsOnAKeyAndRestoresTheTerminal) {
    if (!have_program("tmux")) {
        GTEST_SKIP() << "tmux is not installed";
    }
    ScratchDirectory scratch;
    Tmux tmux;
    const std::string script = "cd '" + scratch.path() + "' && stty -g > before && '" +
                               TRAILS_EXECUTABLE +
                               "' --terminal 2> errors; echo $? > status; stty -g > after; "
                               "sleep 60";
    ASSERT_EQ(
        run_shell(tmux.tmux() + " new-session -d -x 100 -y 30 \"sh -c \\\"" + script + "\\\"\""),
        0);
    ASSERT_TRUE(eventually(10, [&] { return tmux.query("#{alternate_on}") == "1"; }));
    EXPECT_EQ(tmux.query("#{cursor_flag}"), "0");
    std::string screen;
    EXPECT_TRUE(eventually(10, [&] {
        screen = shell_output(tmux.tmux() + " capture-pane -p -e");
        return has_colour_cells(screen);
    })) << screen;

    // Narrower than 4:3: the picture is redrawn 40 columns wide, 15 rows tall, centred.
    run_shell(tmux.tmux() + " resize-window -x 40 -y 30");
    EXPECT_TRUE(eventually(5, [&] {
        screen = shell_output(tmux.tmux() + " capture-pane -p -e");
        const std::vector<int> rows = rows_in_use(screen);
        return !rows.empty() && rows.front() >= 7 && rows.back() <= 21;
    })) << screen;

    run_shell(tmux.tmux() + " send-keys q");
    ASSERT_TRUE(eventually(10, [&] { return !read_file(scratch / "after").empty(); }));
    EXPECT_EQ(read_file(scratch / "status"), "0\n");
    EXPECT_EQ(read_file(scratch / "errors"), "");
    EXPECT_EQ(read_file(scratch / "after"), read_file(scratch / "before"));
    EXPECT_EQ(tmux.query("#{alternate_on}"), "0");
    EXPECT_EQ(tmux.query("#{cursor_flag}"), "1");
}
} // namespace
