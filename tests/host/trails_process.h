#pragma once
#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

// The built program, run as a user would run it, in a scratch directory of the test's own.
class ScratchDirectory {
  public:
    ScratchDirectory();
    ~ScratchDirectory();
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }
    // The names in the directory, sorted.
    std::vector<std::string> names() const;

  private:
    std::string path_;
};

struct Finished {
    int status = -1; // the exit status, or 128 + the signal that ended it
    std::string out;
    std::string err;
};

class TrailsProcess {
  public:
    // Starts the program with `arguments`, in `directory`, with `environment` added
    // ("NAME=value"; "NAME=" removes NAME), its output kept in files there. The signals
    // `ignored` are ignored when it starts, as after a shell's `trap '' SIGNAL`.
    TrailsProcess(const ScratchDirectory& directory, const std::vector<std::string>& arguments,
                  const std::vector<std::string>& environment = {},
                  const std::vector<int>& ignored = {});
    ~TrailsProcess(); // kills a process that still runs
    TrailsProcess(const TrailsProcess&) = delete;
    TrailsProcess& operator=(const TrailsProcess&) = delete;

    void signal(int number);
    pid_t pid() const { return pid_; }
    // Sends `number` over and over, as fast as it goes, until the program has ended (which
    // `wait` then reports).
    void signal_until_it_ends(int number);
    // Waits up to `seconds`; a program still running then is killed (status 128 + 9).
    Finished wait(double seconds = 300);

  private:
    pid_t pid_ = -1;
    std::string out_path_;
    std::string err_path_;
};

// Runs the program to its end.
Finished run_trails(const ScratchDirectory& directory, const std::vector<std::string>& arguments,
                    const std::vector<std::string>& environment = {}, double seconds = 300);

// Runs a shell command line (for the tools a test drives: tmux, xvfb-run, ffprobe); its status.
int run_shell(const std::string& command);
// Its standard output.
std::string shell_output(const std::string& command);
bool have_program(const std::string& name);

// A program called ffmpeg in `directory`/bin that answers -version and otherwise takes no
// input and never ends (a stuck encoder); returns the entry to put first in PATH.
std::string install_stuck_ffmpeg(const ScratchDirectory& directory);

std::string read_file(const std::string& path);
bool file_exists(const std::string& path);
// Polls `condition` every 20 ms for up to `seconds`.
bool eventually(double seconds, const std::function<bool()>& condition);
