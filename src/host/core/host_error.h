#pragma once
#include <cstdio>
#include <string>

// The one way the host reports a failure: thrown from wherever it is noticed (an output that
// cannot be made or written, a missing display, a second interrupt, a usage error), through
// the show if it runs, so that every output is cleaned up on the way. `run_trails` catches it
// once, writes the message and ends with the status.
struct HostError {
    int status;
    std::string message; // one line for standard error, or empty
};

// One line on standard error, "trails: <message>", that does not stop the run.
inline void warn(const std::string& message) {
    std::fprintf(stderr, "trails: %s\n", message.c_str());
}
