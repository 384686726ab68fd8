#pragma once

#include <chrono>

#if defined(__EMSCRIPTEN__)
#include <ctime>
#endif

// The steady clock's time. The page reads it as the library does but without the library's
// throw on a failed read, which would bring the whole system-error machinery into the page.
inline std::chrono::steady_clock::time_point steady_now() {
#if defined(__EMSCRIPTEN__)
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return std::chrono::steady_clock::time_point(std::chrono::seconds(now.tv_sec) +
                                                 std::chrono::nanoseconds(now.tv_nsec));
#else
    return std::chrono::steady_clock::now();
#endif
}
