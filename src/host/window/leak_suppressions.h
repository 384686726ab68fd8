#pragma once

// LeakSanitizer's list of leaks that are not ours: SDL's video subsystem starts D-Bus and the X
// libraries, which keep some allocations for the life of the process by design. Included once
// by each program that opens the window, as the sanitizer looks these up by name at start-up.
#if defined(__SANITIZE_ADDRESS__)
#define TRAILS_LEAK_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) // clang's way of saying it
#define TRAILS_LEAK_SANITIZER 1
#endif
#endif
#if defined(TRAILS_LEAK_SANITIZER)
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\n"
           "leak:libX11.so\n";
}
extern "C" const char* __lsan_default_options() {
    return "print_suppressions=0";
}
#endif
