// Writes to a reader on Windows, where a pipe's writes cannot be made to return early: in
// pieces, with a look between them at whether the run must stop.
#include "host/outputs/reader_write.h"

#include <algorithm>
#include <cerrno>
#include <io.h>

#include "host/console/signals.h"

namespace {
constexpr size_t PIECE = 64 * 1024;
} // namespace

int write_to_reader(int descriptor, const void* data, size_t bytes, const std::string&) {
    const auto* at = static_cast<const char*>(data);
    while (bytes > 0) {
        stop_if_asked();
        const int written = ::_write(descriptor, at, static_cast<unsigned>(std::min(bytes, PIECE)));
        if (written < 0) {
            return errno;
        }
        at += written;
        bytes -= static_cast<size_t>(written);
    }
    return 0;
}

void set_non_blocking(int) {}
