// Other programs on Windows: found on the PATH alone (never in the current folder, where
// anyone's file of that name could stand), each in a job that takes whatever it starts with it
// when killed, and in a console process group of its own so that Ctrl+C reaches only trails.
#include "host/record/program_start.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <io.h>
#include <map>
#include <mutex>
#include <windows.h>

namespace {
// Both handles are owned by the table entry and closed when it is erased. While the process handle
// is open, Windows does not give the process ID to another program.
struct Started {
    HANDLE process;
    HANDLE job;
};
std::mutex started_mutex;
// An entry lasts from a successful start until look_for_end sees the end or wait_for_killed has
// waited.
std::map<pid_t, Started> started; // guarded by started_mutex

// The program file: NAME.exe in a folder of the PATH.
std::string on_path(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string folders = path != nullptr ? path : "";
    // The bound includes the size so that the last folder is handled like the others: for "A;B"
    // the positions are 0 and 2, then 4 ends the loop. An empty PATH gives one empty folder, which
    // is skipped.
    for (size_t at = 0; at <= folders.size();) {
        size_t end = folders.find(';', at);
        if (end == std::string::npos) {
            end = folders.size();
        }
        std::string folder = folders.substr(at, end - at);
        at = end + 1;
        // An empty folder would make the name start with a backslash, which means the root of the
        // current drive.
        if (folder.empty()) {
            continue;
        }
        const std::string file = folder + "\\" + name + ".exe";
        const DWORD attributes = ::GetFileAttributesA(file.c_str());
        // A folder that happens to be called NAME.exe does not count.
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
            return file;
        }
    }
    return {};
}

// One argument as the C runtime's command-line parser gives it back.
std::string quoted(const std::string& argument) {
    // An empty argument needs its quotes, or it would vanish from the command line.
    if (!argument.empty() && argument.find_first_of(" \t\n\v\"") == std::string::npos) {
        return argument;
    }
    std::string text = "\"";
    // Backslashes are held back until the next character is known, since the parser treats them
    // specially only before a quote.
    size_t backslashes = 0;
    for (const char c : argument) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        // Before a quote each backslash is doubled and one more escapes the quote: one backslash
        // and a quote become three backslashes and a quote. Before any other character they are
        // written as they were.
        text.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
        backslashes = 0;
        text += c;
    }
    // The closing quote follows, so trailing backslashes are doubled; otherwise the last one would
    // escape it and the argument would run on into the next.
    text.append(2 * backslashes, '\\');
    text += '"';
    return text;
}

// A handle of `descriptor` that the child inherits.
HANDLE inherited(int descriptor) {
    // The descriptor's own handle may be closed to inheritance, as those of make_pipe are, so the
    // child gets an inheritable duplicate. The caller closes it; null means failure.
    HANDLE copy = nullptr;
    const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(descriptor));
    if (handle == INVALID_HANDLE_VALUE ||
        !::DuplicateHandle(::GetCurrentProcess(), handle, ::GetCurrentProcess(), &copy, 0, TRUE,
                           DUPLICATE_SAME_ACCESS)) {
        return nullptr;
    }
    return copy;
}

HANDLE null_device() {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    const HANDLE device = ::CreateFileA("NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                        &inherit, OPEN_EXISTING, 0, nullptr);
    // Failure is turned into null, so that start_program has one value to test for all its
    // handles.
    return device == INVALID_HANDLE_VALUE ? nullptr : device;
}

void close_all(std::initializer_list<HANDLE> handles) {
    for (const HANDLE h : handles) {
        if (h != nullptr) {
            ::CloseHandle(h);
        }
    }
}
} // namespace

int start_program(const std::vector<std::string>& argv, int input, int output, int errors,
                  pid_t& id) {
    // An empty `argv` throws out_of_range here, before anything is opened.
    const std::string program = on_path(argv.at(0));
    if (program.empty()) {
        return ENOENT;
    }
    // Windows passes one command line rather than a list, so the arguments are joined with spaces
    // after quoting.
    std::string command;
    for (const std::string& argument : argv) {
        if (!command.empty()) {
            command += ' ';
        }
        command += quoted(argument);
    }
    const HANDLE in = input >= 0 ? inherited(input) : null_device();
    const HANDLE out = inherited(output);
    const HANDLE err = inherited(errors);
    const HANDLE job = ::CreateJobObjectA(nullptr, nullptr);
    // Any of the four may have failed; close_all skips the nulls and releases the rest.
    if (in == nullptr || out == nullptr || err == nullptr || job == nullptr) {
        close_all({in, out, err, job});
        return EMFILE;
    }
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    // Without this flag the three handles below would be ignored.
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in;
    startup.hStdOutput = out;
    startup.hStdError = err;
    PROCESS_INFORMATION info{};
    // The full path is given, so Windows does no search of its own. The child starts suspended so
    // that it can be put in its job before it runs and starts anything itself.
    const BOOL made = ::CreateProcessA(program.c_str(), command.data(), nullptr, nullptr, TRUE,
                                       CREATE_NEW_PROCESS_GROUP | CREATE_SUSPENDED, nullptr,
                                       nullptr, &startup, &info);
    // The child has its own copies by now. If these stayed open, the reader of a pipe the child
    // writes to would never see its end.
    close_all({in, out, err});
    if (!made) {
        close_all({job});
        return ::GetLastError() == ERROR_FILE_NOT_FOUND ? ENOENT : EACCES;
    }
    ::AssignProcessToJobObject(job, info.hProcess);
    ::ResumeThread(info.hThread);
    ::CloseHandle(info.hThread);
    id = static_cast<pid_t>(info.dwProcessId);
    const std::lock_guard lock(started_mutex);
    // From here the table owns both handles, for the three functions below that take an ID.
    started[id] = {info.hProcess, job};
    return 0;
}

int make_pipe(int ends[2]) {
    // Binary mode keeps newline bytes in video data from being translated.
    return ::_pipe(ends, 64 * 1024, _O_BINARY | _O_NOINHERIT);
}

FILE* make_messages_file() {
    char folder[MAX_PATH + 1];
    char name[MAX_PATH + 1];
    if (::GetTempPathA(sizeof folder, folder) == 0 ||
        ::GetTempFileNameA(folder, "trl", 0, name) == 0) {
        // The Windows calls do not set errno, so it is set here for the caller.
        errno = EACCES;
        return nullptr;
    }
    // D: removed once closed.
    return std::fopen(name, "w+bD");
}

bool look_for_end(pid_t id, ProgramEnd& end) {
    const std::lock_guard lock(started_mutex);
    const auto found = started.find(id);
    // An ID that was never started, or whose end was already reported, fails as waitpid would.
    if (found == started.end()) {
        errno = ECHILD;
        return false;
    }
    // A timeout of 0 only looks. While the program runs, `end` is left as it was.
    if (::WaitForSingleObject(found->second.process, 0) != WAIT_OBJECT_0) {
        return true;
    }
    DWORD code = 0;
    ::GetExitCodeProcess(found->second.process, &code);
    end.ended = true;
    // Only an exit code is available here, so `killed` and `signal` keep their defaults.
    end.code = static_cast<int>(code);
    close_all({found->second.process, found->second.job});
    started.erase(found);
    return true;
}

// The entry stays in the table, because wait_for_killed still needs its process handle.
void kill_program(pid_t id) {
    const std::lock_guard lock(started_mutex);
    if (const auto found = started.find(id); found != started.end()) {
        ::TerminateJobObject(found->second.job, 1);
    }
}

// Waits without limit, so it belongs after kill_program. An ID that look_for_end has already
// removed is passed over.
void wait_for_killed(pid_t id) {
    const std::lock_guard lock(started_mutex);
    if (const auto found = started.find(id); found != started.end()) {
        ::WaitForSingleObject(found->second.process, INFINITE);
        close_all({found->second.process, found->second.job});
        started.erase(found);
    }
}

void pause_briefly() {
    ::Sleep(10);
}
