// The output file's calls on the system, for Windows: files carry no owner or mode to keep,
// and what is written in place (a device, a pipe) takes its writes as they come.
#include "host/outputs/output_file.h"

#include <cerrno>
#include <fcntl.h>
#include <io.h>

#include "host/console/signals.h"
#include "host/core/exit_status.h"
#include "host/core/host_error.h"
#include "host/outputs/file_system.h"
#include "host/outputs/standard_output.h"

// Windows files carry no owner or mode.
void OutputFile::give_temporary_the_targets_mode() {}

void OutputFile::open_in_place() {
    if (names_standard_output(path_)) {
        descriptor_ = take_standard_output();
        return;
    }
    const int fd = ::_open(path_.c_str(), _O_WRONLY | _O_TRUNC | _O_BINARY | _O_NOINHERIT);
    if (fd < 0) {
        fail(EXIT_CANNOT_CREATE, errno);
    }
    descriptor_ = fd;
}

bool OutputFile::reader_gone() const {
    return false;
}
