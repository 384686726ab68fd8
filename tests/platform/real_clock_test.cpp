// The wall clock as the emulated PC meets it: the host's time is not the PC's.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/clock.h"

namespace {
int64_t milliseconds(int64_t dots) {
    return dots_to_nanoseconds(dots) / 1'000'000;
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
    const auto before = std::chrono::steady_clock::now();
    clock.wait_until(nanoseconds_to_dots(50'000'000));
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(5));
    EXPECT_GE(milliseconds(clock.now()), 50);
    EXPECT_LT(milliseconds(clock.now()), 55);

    // Far behind after a stall of the host: no retrace is skipped, the schedule moves on.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    clock.wait_until(nanoseconds_to_dots(60'000'000));
    EXPECT_LT(milliseconds(clock.now()), 65);
}
} // namespace
