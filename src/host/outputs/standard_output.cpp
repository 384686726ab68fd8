/*
 * Tells the name "-" from a file's path, for opening and for messages.
 */
#include "host/outputs/standard_output.h"

bool names_standard_output(const std::string& path) {
    return path == "-";
}

std::string shown_name(const std::string& path) {
    return names_standard_output(path) ? "standard output" : path;
}
