/*
 * Runs child programs through posix_spawn and follows them with waitpid. A child leads a process
 * group numbered by its own ID, which is what lets kill_program reach its descendants too. After a
 * kill, wait_for_killed must still collect the child; look_for_end collects it itself once it
 * reports an end, and the ID must not be used after that.
 */
#include "host/record/program_start.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char** environ;

namespace {
// The dispositions trails changes that a child must not inherit.
void reset_signals(posix_spawnattr_t& attributes) {
    sigset_t defaults;
    sigemptyset(&defaults);
    // Ignored signals stay ignored across an exec, so they are put back by name; the empty mask
    // below likewise undoes any blocking inherited from the calling thread.
    for (const int s : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGWINCH, SIGQUIT}) {
        sigaddset(&defaults, s);
    }
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setsigmask(&attributes, &none);
    // Group 0 means a new group whose number is the child's own ID.
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK |
                                              POSIX_SPAWN_SETPGROUP);
}
} // namespace

int start_program(const std::vector<std::string>& argv, int input, int output, int errors,
                  pid_t& id) {
    // The spawn call wants writable, null-terminated strings. The pointers lead into this copy, so
    // it must stay unchanged until the call returns.
    std::vector<std::string> strings = argv;
    std::vector<char*> pointers;
    for (std::string& s : strings) {
        pointers.push_back(s.data());
    }
    pointers.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (input >= 0) {
        posix_spawn_file_actions_adddup2(&actions, input, STDIN_FILENO);
    } else {
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    }
    // The duplicate made by dup2 does not carry close-on-exec, so an end from make_pipe survives
    // as a standard stream while the original closes.
    posix_spawn_file_actions_adddup2(&actions, output, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, errors, STDERR_FILENO);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    reset_signals(attributes);
    // The error comes back as the result, not in errno.
    const int result =
        posix_spawnp(&id, pointers[0], &actions, &attributes, pointers.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return result;
}

int make_pipe(int ends[2]) {
    return ::pipe2(ends, O_CLOEXEC);
}

FILE* make_messages_file() {
    return std::tmpfile();
}

bool look_for_end(pid_t id, ProgramEnd& end) {
    int status = 0;
    const pid_t done = ::waitpid(id, &status, WNOHANG);
    if (done < 0) {
        // An interrupted look counts as still running; any other failure, such as ECHILD, means
        // the child is lost.
        return errno == EINTR;
    }
    // With WNOHANG the result is 0 while the child runs, so `ended` stays false.
    end.ended = done == id;
    if (end.ended && WIFSIGNALED(status)) {
        end.killed = true;
        end.signal = WTERMSIG(status);
        end.signal_name = ::strsignal(WTERMSIG(status));
    } else if (end.ended) {
        end.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    return true;
}

// A negative ID addresses the whole group, which works because start_program made the child its
// leader.
void kill_program(pid_t id) {
    ::kill(-id, SIGKILL);
    ::kill(id, SIGKILL);
}

void wait_for_killed(pid_t id) {
    int status = 0;
    // Retried when a signal interrupts it; any other error ends the loop, as there is then nothing
    // to wait for.
    while (::waitpid(id, &status, 0) < 0 && errno == EINTR) {
    }
}

void pause_briefly() {
    const timespec ten_ms{0, 10'000'000};
    nanosleep(&ten_ms, nullptr);
}
