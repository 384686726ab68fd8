// Standard output taken for an output, on Windows: byte for byte, with no line ends changed.
#include "host/outputs/standard_output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <io.h>

#include "host/core/exit_status.h"
#include "host/core/host_error.h"

namespace {
int taken = -1; // standard output as it was found, once taken

[[noreturn]] void no_standard_output() {
    throw HostError{EXIT_CANNOT_CREATE, std::string("standard output: ") + std::strerror(errno)};
}
} // namespace

int take_standard_output() {
    if (taken < 0) {
        std::fflush(stdout);
        taken = ::_dup(1);
        if (taken < 0) {
            no_standard_output();
        }
        ::_dup2(2, 1);
    }
    const int descriptor = ::_dup(taken);
    if (descriptor < 0) {
        no_standard_output();
    }
    ::_setmode(descriptor, _O_BINARY);
    return descriptor;
}
