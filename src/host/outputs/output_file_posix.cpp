// The output file's calls on the system, for POSIX systems.
#include "host/outputs/output_file.h"

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include "host/console/signals.h"
#include "host/core/exit_status.h"
#include "host/core/host_error.h"
#include "host/outputs/file_system.h"
#include "host/outputs/standard_output.h"

namespace {
// The umask can only be read by setting it: done once, as the program starts and before any
// thread does, since a thread (or a child it starts) would make its files with the mask cleared.
const mode_t process_umask = [] {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}();

mode_t new_file_mode() {
    return 0644 & ~process_umask;
}

void pause_briefly() {
    const timespec twenty_ms{0, 20'000'000};
    nanosleep(&twenty_ms, nullptr);
}
} // namespace

void OutputFile::give_temporary_the_targets_mode() {
    const int fd = descriptor_;
    if (target_.kind != OutputTarget::Kind::regular) {
        ::fchmod(fd, new_file_mode());
        return;
    }
    // The file that replaces another is that file to whoever uses it: its owner (where we may
    // give it) and its mode, set last since a change of owner clears set-user-ID bits.
    struct stat made {};
    if (::fstat(fd, &made) == 0 && (made.st_uid != target_.owner || made.st_gid != target_.group)) {
        const int refused = ::fchown(fd, target_.owner, target_.group);
        static_cast<void>(refused);
    }
    ::fchmod(fd, target_.mode);
}

void OutputFile::open_in_place() {
    if (names_standard_output(path_)) {
        descriptor_ = take_standard_output();
        return;
    }
    struct stat info {};
    const bool fifo = ::stat(path_.c_str(), &info) == 0 && S_ISFIFO(info.st_mode);
    for (;;) {
        // A FIFO is opened without blocking, so that the wait for its reader can be interrupted.
        const int fd = ::open(path_.c_str(),
                              O_WRONLY | O_TRUNC | O_NOCTTY | O_CLOEXEC | (fifo ? O_NONBLOCK : 0));
        if (fd >= 0) {
            if (fifo) {
                ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
            }
            descriptor_ = fd;
            return;
        }
        if (fifo && errno == ENXIO) {
            stop_if_asked();
            if (interrupts_received() > 0) {
                throw HostError{EXIT_INTERRUPTED, {}};
            }
            pause_briefly();
            continue;
        }
        if (errno != EINTR) {
            fail(EXIT_CANNOT_CREATE, errno);
        }
    }
}

bool OutputFile::reader_gone() const {
    if (!in_place() || descriptor_ < 0) {
        return false;
    }
    pollfd state{descriptor_, POLLOUT, 0};
    return ::poll(&state, 1, 0) == 1 && (state.revents & POLLERR) != 0;
}
