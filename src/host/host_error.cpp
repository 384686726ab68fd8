/*
 * Prints a message to standard error behind the program's prefix, adding the line break itself.
 */
#include "host/host_error.h"

#include <cstdio>

void warn(const std::string& message) {
    std::fprintf(stderr, "trails: %s\n", message.c_str());
}
