/*
 * Starts trails as a child process in a scratch directory and collects its exit status and what it
 * wrote. The constructor spawns the child with its output going to two hidden files there; the
 * caller may signal it, and wait() reaps it, reads both files back and removes them. The process
 * ID ties these steps together: wait() sets it to -1, and the destructor kills and reaps a child
 * not yet waited for. The scratch directory must outlive the process. The other helpers run shell
 * commands, read files and poll for conditions.
 */
#include "trails_process.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <spawn.h>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// POSIX leaves it to the program to declare this.
extern char** environ;

namespace {
// Empties a directory before removing it, since rmdir takes only empty ones. Errors are ignored,
// so whatever cannot be deleted stays.
void remove_tree(const std::string& path) {
    if (DIR* dir = ::opendir(path.c_str())) {
        while (dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..") {
                const std::string child = path + "/" + name;
                struct stat info {};
                // lstat does not follow links: a link to a directory is itself unlinked, and the
                // directory it points to keeps its contents.
                if (::lstat(child.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
                    remove_tree(child);
                } else {
                    ::unlink(child.c_str());
                }
            }
        }
        ::closedir(dir);
    }
    ::rmdir(path.c_str());
}

// Follows the shell's convention for a death by signal: SIGKILL, signal 9, gives 128 + 9 = 137.
int decode_status(int status) {
    if (WIFEXITED(status)) {
        return WEXITSTATUS(status);
    }
    return 128 + WTERMSIG(status);
}
} // namespace

ScratchDirectory::ScratchDirectory() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern =
        std::string(tmp != nullptr && *tmp ? tmp : "/tmp") + "/trails-test-XXXXXX";
    // mkdtemp replaces the X's in place, so it needs the string's own writable buffer, and pattern
    // then holds the real path.
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot make a scratch directory");
    }
    path_ = pattern;
}

ScratchDirectory::~ScratchDirectory() {
    remove_tree(path_);
}

std::vector<std::string> ScratchDirectory::names() const {
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(path_.c_str())) {
        while (dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..") {
                names.push_back(name);
            }
        }
        ::closedir(dir);
    }
    // readdir gives no particular order; sorting lets tests compare whole lists.
    std::sort(names.begin(), names.end());
    return names;
}

TrailsProcess::TrailsProcess(const ScratchDirectory& directory,
                             const std::vector<std::string>& arguments,
                             const std::vector<std::string>& environment,
                             const std::vector<int>& ignored)
    : out_path_(directory / ".stdout"), err_path_(directory / ".stderr") {
    // Keyed by name, so an entry from the caller replaces the inherited one instead of standing
    // beside it as a duplicate.
    std::map<std::string, std::string> variables;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        const size_t equals = entry.find('=');
        variables[entry.substr(0, equals)] = entry;
    }
    for (const std::string& entry : environment) {
        const size_t equals = entry.find('=');
        // An entry with nothing after its '=' unsets the variable: for "TERM=", equals is 4 and 4
        // + 1 is the size, 5.
        if (equals + 1 == entry.size()) {
            variables.erase(entry.substr(0, equals));
        } else {
            variables[entry.substr(0, equals)] = entry;
        }
    }
    std::vector<std::string> strings{TRAILS_EXECUTABLE};
    if (!ignored.empty()) {
        // The shell ignores them and becomes the program, which keeps the process's id.
        std::string trap = "trap ''";
        for (const int number : ignored) {
            // Appended in two steps: g++ 12 at -O3 takes " " + string for an overlapping copy.
            trap += ' ';
            trap += std::to_string(number);
        }
        // For signal 2 the script reads: trap '' 2; exec "$0" "$@". An ignored signal stays
        // ignored across exec, and the quoted "$@" passes each argument on unsplit.
        strings = {"/bin/sh", "-c", trap + "; exec \"$0\" \"$@\"", TRAILS_EXECUTABLE};
    }
    strings.insert(strings.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // The pointers go into the strings' own buffers, so strings must not grow or change from here
    // until the spawn.
    for (std::string& s : strings) {
        argv.push_back(s.data());
    }
    argv.push_back(nullptr);
    std::vector<std::string> env_strings;
    for (auto& [name, entry] : variables) {
        env_strings.push_back(entry);
    }
    std::vector<char*> envp;
    for (std::string& s : env_strings) {
        envp.push_back(s.data());
    }
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out_path_.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err_path_.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Actions run in the order added, so the output files above are opened before the child
    // changes directory.
    posix_spawn_file_actions_addchdir_np(&actions, directory.path().c_str());
    const int result = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns the error number itself, so errno is not consulted.
    if (result != 0) {
        throw std::runtime_error(std::string("cannot start trails: ") + std::strerror(result));
    }
}

TrailsProcess::~TrailsProcess() {
    // After wait() the ID is -1, which keeps a number the system may have given to another process
    // from being killed.
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
}

// Sends the signal again and again, without a pause or a time limit, so it must be one that ends
// the process. The ended child is left for wait() to reap.
void TrailsProcess::signal_until_it_ends(int number) {
    for (;;) {
        // Not reaped here (WNOWAIT), so that the process ID stays its own meanwhile.
        siginfo_t info{};
        // With WNOHANG, waitid also returns 0 while the child is still running; si_pid then stays
        // 0, which tells the two apart.
        if (::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) != 0 ||
            info.si_pid == pid_) {
            return;
        }
        ::kill(pid_, number);
    }
}

void TrailsProcess::signal(int number) {
    ::kill(pid_, number);
}

// Polls every 10 ms. A process still running at the deadline is killed, which normally shows as
// status 137, and what it had written is returned all the same. Call it once per process.
Finished TrailsProcess::wait(double seconds) {
    Finished finished;
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        const pid_t done = ::waitpid(pid_, &status, WNOHANG);
        if (done == pid_) {
            break;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    pid_ = -1;
    finished.status = decode_status(status);
    finished.out = read_file(out_path_);
    finished.err = read_file(err_path_);
    ::unlink(out_path_.c_str());
    ::unlink(err_path_.c_str());
    return finished;
}

Finished run_trails(const ScratchDirectory& directory, const std::vector<std::string>& arguments,
                    const std::vector<std::string>& environment, double seconds) {
    TrailsProcess process(directory, arguments, environment);
    return process.wait(seconds);
}

// std::system returns a wait status, not an exit code, so it is decoded as for trails itself.
int run_shell(const std::string& command) {
    return decode_status(std::system(command.c_str()));
}

// Returns standard output alone; the exit status is dropped, and a command that could not be
// started gives an empty string.
std::string shell_output(const std::string& command) {
    std::string output;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t count = 0;
        while ((count = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
            output.append(buffer, count);
        }
        ::pclose(pipe);
    }
    return output;
}

bool have_program(const std::string& name) {
    return run_shell("command -v " + name + " >/dev/null 2>&1") == 0;
}

// The result serves as a variable assignment in front of a shell command. The script's directory
// comes first in PATH, so it is found before an installed ffmpeg.
std::string install_stuck_ffmpeg(const ScratchDirectory& directory) {
    const std::string bin = directory / "bin";
    ::mkdir(bin.c_str(), 0755);
    {
        // A child of its own holds the input open too, as an encoder's helpers might.
        std::ofstream script(bin + "/ffmpeg");
        // The spaces around $* let -version match as a whole argument even when first or last.
        // That call succeeds at once; any other sleeps without reading its input.
        script << "#!/bin/sh\n"
               << "case \" $* \" in *\" -version \"*) exit 0 ;; esac\n"
               << "sleep 600\n";
    }
    ::chmod((bin + "/ffmpeg").c_str(), 0755);
    const char* path = std::getenv("PATH");
    return "PATH=" + bin + ":" + (path != nullptr ? path : "/usr/bin:/bin");
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream contents;
    // An unopened or empty file inserts nothing, so the two cannot be told apart by the result.
    contents << in.rdbuf();
    return contents.str();
}

bool file_exists(const std::string& path) {
    // stat follows links, so a link whose target is gone counts as absent, while a directory
    // counts as existing.
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

// The condition may run many times, so it must bear repeating.
bool eventually(double seconds, const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
        if (condition()) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // One last check after the deadline catches a change made during the final sleep, and ensures
    // the condition is tried even when seconds is 0.
    return condition();
}
