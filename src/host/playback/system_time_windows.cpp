// Windows counts a thread's processor time by the scheduler's tick (15.6 ms, more than a
// frame), so the thread's time here is the monotonic clock: a stall of the host is then taken
// up by the real-time clock's longest lag alone. Sleeps wait on a high-resolution timer where
// the system has one, and on an ordinary waitable timer otherwise.
#include "host/playback/system_time.h"

#include <windows.h>

namespace {
int64_t counter_frequency() {
    LARGE_INTEGER frequency{};
    ::QueryPerformanceFrequency(&frequency);
    return frequency.QuadPart;
}

HANDLE make_timer() {
#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
    constexpr DWORD CREATE_WAITABLE_TIMER_HIGH_RESOLUTION = 0x2;
#endif
    HANDLE timer = ::CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION,
                                            TIMER_ALL_ACCESS);
    if (timer == nullptr) {
        timer = ::CreateWaitableTimerExW(nullptr, nullptr, 0, TIMER_ALL_ACCESS);
    }
    return timer;
}
} // namespace

int64_t monotonic_time() {
    static const int64_t frequency = counter_frequency();
    LARGE_INTEGER count{};
    ::QueryPerformanceCounter(&count);
    const int64_t seconds = count.QuadPart / frequency;
    return seconds * 1'000'000'000 + (count.QuadPart % frequency) * 1'000'000'000 / frequency;
}

int64_t thread_time() {
    return monotonic_time();
}

void sleep_until(int64_t deadline) {
    thread_local const HANDLE timer = make_timer();
    for (int64_t left = deadline - monotonic_time(); left > 0; left = deadline - monotonic_time()) {
        LARGE_INTEGER due{};
        due.QuadPart = -(left + 99) / 100; // relative, in 100 ns units
        if (timer == nullptr || !::SetWaitableTimer(timer, &due, 0, nullptr, nullptr, FALSE)) {
            ::Sleep(static_cast<DWORD>(left / 1'000'000 + 1));
            continue;
        }
        ::WaitForSingleObject(timer, INFINITE);
    }
}
