// The wall clock as the emulated PC meets it: the host's time is not the PC's.
#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <sys/resource.h>
#include <thread>

#include "host/playback/real_clock.h"

namespace {
int64_t milliseconds(int64_t dots) {
    return dots_to_nanoseconds(dots) / 1'000'000;
}

// The times this thread has given up the processor of its own accord: a wait that sleeps adds
// one, a wait that returns at once none (however late the host lets it run).
long sleeps_so_far() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_nvcsw;
}

TEST(RealClock, KeepsTheHostsTimeFromThePc) {
    RealClock clock;
    // Setting the PC up is before its time: it starts when it first looks.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_LT(milliseconds(clock.now()), 5);

    // Neither the host's own work on the PC's thread nor a sleep of the thread is the PC's.
    clock.begin_host_work();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    clock.end_host_work();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_LT(milliseconds(clock.now()), 5);

    // A wait brings it to the dot it waits for, on the wall clock's schedule, which the time
    // kept from it is made up from: 60 ms have passed, so a wait for 50 ms returns at once.
    const long slept = sleeps_so_far();
    clock.wait_until(nanoseconds_to_dots(50'000'000));
    EXPECT_EQ(sleeps_so_far(), slept);
    EXPECT_GE(milliseconds(clock.now()), 50);
    EXPECT_LT(milliseconds(clock.now()), 55);

    // Far behind after a stall of the host: no retrace is skipped, the schedule moves on.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const long slept_before_stall = sleeps_so_far();
    clock.wait_until(nanoseconds_to_dots(60'000'000));
    EXPECT_EQ(sleeps_so_far(), slept_before_stall);
    EXPECT_LT(milliseconds(clock.now()), 65);
}
} // namespace

namespace {
// The conversions against a 128-bit reference, around the products' old overflow (dots past
// 2^63 / 40000, nanoseconds past 2^63 / 1007: about 106 days) and up to the largest result.
TEST(ClockConversions, AreExactForAnyRunLength) {
    constexpr int64_t MAX = std::numeric_limits<int64_t>::max();
    const auto exact_ns = [](int64_t dots) {
        return static_cast<int64_t>(static_cast<__int128>(dots) * 40'000 / 1'007);
    };
    const auto exact_dots = [](int64_t ns) {
        return static_cast<int64_t>(static_cast<__int128>(ns) * 1'007 / 40'000);
    };
    const int64_t largest_dots = static_cast<int64_t>(static_cast<__int128>(MAX) * 1'007 / 40'000);
    for (const int64_t dots : {int64_t{0}, int64_t{1}, int64_t{1'006}, int64_t{1'007},
                               DOT_CLOCK_HZ * 86'400 * 106, MAX / 40'000, MAX / 40'000 + 1,
                               MAX / 1'007, largest_dots, -MAX / 40'000 - 1, -largest_dots}) {
        EXPECT_EQ(dots_to_nanoseconds(dots), exact_ns(dots)) << dots;
    }
    for (const int64_t ns :
         {int64_t{0}, int64_t{39'999}, int64_t{40'000}, MAX / 1'007, MAX / 1'007 + 1,
          int64_t{1'000'000'000} * 86'400 * 365 * 200, MAX, -MAX / 1'007 - 1, -MAX}) {
        EXPECT_EQ(nanoseconds_to_dots(ns), exact_dots(ns)) << ns;
    }
}

// A wall clock that has run for 106 days: its time goes on through the old overflow.
TEST(RealClock, GoesOnPastTheOldOverflow) {
    const int64_t old_limit = nanoseconds_to_dots(std::numeric_limits<int64_t>::max() / 1'007);
    const int64_t start = old_limit - DOT_CLOCK_HZ / 140; // 7 ms before it
    RealClock clock(DOT_CLOCK_HZ / 70, start);
    const int64_t first = clock.now();
    EXPECT_GE(first, start);
    const int64_t later = start + DOT_CLOCK_HZ / 70; // one 70 Hz frame on, past the old limit
    clock.wait_until(later);
    const int64_t after = clock.now();
    EXPECT_GE(after, later);
    EXPECT_LT(after, later + DOT_CLOCK_HZ * 60);
    EXPECT_GT(dots_to_nanoseconds(after), std::numeric_limits<int64_t>::max() / 1'007);
}
} // namespace
