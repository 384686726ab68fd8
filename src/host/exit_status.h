#pragma once

// Exit statuses of the program beyond the show's own (0, 1, 2 and 255), after sysexits.h.
constexpr int EXIT_FATAL = 255;
constexpr int EXIT_USAGE = 64;
constexpr int EXIT_NO_SERVICE = 69;
constexpr int EXIT_CANNOT_CREATE = 73;
constexpr int EXIT_WRITE_FAILED = 74;
constexpr int EXIT_INTERRUPTED = 130;
