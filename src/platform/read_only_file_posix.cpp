/*
 * Opens a file read-only, without letting a terminal become the controlling one.
 */
#include "platform/read_only_file.h"

#include <fcntl.h>

int open_to_read(const std::string& path) {
    return ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
}
