// The wall clock as the emulated PC meets it: the host's time is not the PC's.
#include <gtest/gtest.h>

#include <chrono>
#include <sys/resource.h>
#include <thread>

#include "platform/clock.h"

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
