#pragma once
#include <string>

// Ends the run at once from wherever the host notices it must (a second interrupt, an output
// that cannot be written): thrown through the show, so every output is cleaned up on the way.
struct HostError {
    int status;
    std::string message; // one line for standard error, or empty
};
