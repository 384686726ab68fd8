#pragma once
#include <string>

// Opens `path` for reading, byte for byte, closed to child processes and without waiting (a
// FIFO with no writer is opened, not waited for, and then refused as no regular file); a
// descriptor, or -1 with errno set.
int open_to_read(const std::string& path);
