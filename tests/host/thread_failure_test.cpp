// What a thread's body throws reaches its owner, whatever it is, instead of ending the process.
#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>

#include "host/core/host_error.h"
#include "host/core/thread_failure.h"

namespace {
// Turns whatever rethrow() throws into text that can be compared, and gives "nothing" when it
// returns normally. For a system_error only the code is kept, as its message text differs between
// platforms.
std::string caught_what(ThreadFailure& failure) {
    try {
        failure.rethrow();
    } catch (const std::bad_alloc&) {
        return "bad_alloc";
    } catch (const std::system_error& e) {
        return std::string("system_error ") + std::to_string(e.code().value());
    } catch (const HostError& e) {
        return "HostError " + std::to_string(e.status) + " " + e.message;
    } catch (...) {
        return "something else";
    }
    return "nothing";
}

// The first of the pair is the kind of failure run_in_a_thread raises, the second the text
// caught_what must give for it.
class ThreadBody : public testing::TestWithParam<std::pair<const char*, std::string>> {};

// Joins before returning, so the locals captured by reference outlive the thread and the failure
// is recorded by the time the caller looks. An unlisted kind throws nothing.
void run_in_a_thread(ThreadFailure& failure, const char* what) {
    const std::string kind = what;
    std::thread thread([&] {
        const bool returned = failure.run([&] {
            if (kind == "bad_alloc") {
                throw std::bad_alloc();
            }
            if (kind == "system_error") {
                throw std::system_error(
                    std::make_error_code(std::errc::resource_unavailable_try_again));
            }
            if (kind == "HostError") {
                throw HostError{74, "out: No space left on device"};
            }
            if (kind == "int") {
                // An int has no std::exception base, so only a catch-all handler can carry it
                // across.
                throw 7;
            }
        });
        // run() reports true only for a body that ended without throwing.
        EXPECT_EQ(returned, kind == "nothing");
    });
    thread.join();
}
} // namespace

TEST_P(ThreadBody, WhatItThrowsIsRethrownByItsOwnerWheneverAsked) {
    ThreadFailure failure;
    run_in_a_thread(failure, GetParam().first);
    EXPECT_EQ(failure.failed(), GetParam().second != "nothing");
    EXPECT_EQ(caught_what(failure), GetParam().second);
    // A failed thread stays failed: an owner that asks again (its finish after its take) hears
    // it again rather than waiting for the thread's work.
    EXPECT_EQ(caught_what(failure), GetParam().second);
}

// The expected system_error number is built from the errc constant because its value depends on
// the platform.
INSTANTIATE_TEST_SUITE_P(
    Kinds, ThreadBody,
    testing::Values(std::pair<const char*, std::string>{"nothing", "nothing"},
                    std::pair<const char*, std::string>{"bad_alloc", "bad_alloc"},
                    std::pair<const char*, std::string>{
                        "system_error",
                        "system_error " + std::to_string(static_cast<int>(
                                              std::errc::resource_unavailable_try_again))},
                    std::pair<const char*, std::string>{
                        "HostError", "HostError 74 out: No space left on device"},
                    std::pair<const char*, std::string>{"int", "something else"}),
    [](const auto& info) {
        // GoogleTest appends this to the test's name, so it must be unique in the suite and free
        // of spaces and punctuation.
        return std::string(info.param.first) == "int" ? std::string("NotAnException")
                                                      : std::string(info.param.first);
    });

TEST(ThreadFailure, TheFirstOfTwoFailuresIsTheCause) {
    ThreadFailure failure;
    // The first thread is joined before the second starts, so which failure came first is certain
    // and not a race.
    run_in_a_thread(failure, "HostError");
    run_in_a_thread(failure, "bad_alloc");
    EXPECT_EQ(caught_what(failure), "HostError 74 out: No space left on device");
}
