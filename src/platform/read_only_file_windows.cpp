/*
 * Opens a file read-only in binary mode, so line ends and Ctrl-Z arrive unchanged.
 */
#include "platform/read_only_file.h"

#include <fcntl.h>
#include <io.h>

int open_to_read(const std::string& path) {
    return ::_open(path.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
}
