/*
 * Moves the process's standard output aside once and hands out duplicates of it; `taken` stays
 * open so that later calls can duplicate it again.
 */
#include "host/outputs/standard_output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "host/core/exit_status.h"
#include "host/core/host_error.h"

namespace {
int taken = -1; // standard output as it was found, once taken
} // namespace

int take_standard_output() {
    if (taken < 0) {
        // Text still buffered here would otherwise come out on standard error after the switch.
        std::fflush(stdout);
        // From 3 up, so that the copy cannot land on a standard descriptor that happens to be
        // closed.
        taken = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
        if (taken < 0) {
            throw HostError{EXIT_CANNOT_CREATE,
                            std::string("standard output: ") + std::strerror(errno)};
        }
        ::dup2(STDERR_FILENO, STDOUT_FILENO);
    }
    const int descriptor = ::fcntl(taken, F_DUPFD_CLOEXEC, 3);
    if (descriptor < 0) {
        throw HostError{EXIT_CANNOT_CREATE,
                        std::string("standard output: ") + std::strerror(errno)};
    }
    return descriptor;
}
