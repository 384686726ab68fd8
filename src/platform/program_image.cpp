#include "platform/program_image.h"

#include <cstdio>
#include <string>

#include "platform/machine.h"

#if defined(__wasm__)
// The wasm linker lays out constant, initialised and zeroed data in one range from
// __global_base to __data_end; the stack and the heap come after it.
extern "C" char __global_base[];
extern "C" char __data_end[];

namespace {
char* image_start() {
    return __global_base;
}
char* image_end() {
    return __data_end;
}
} // namespace
#else
// Placed by the C start-up code and the linker around .data and .bss.
extern "C" char __data_start[];
extern "C" char _end[];

namespace {
char* image_start() {
    return __data_start;
}
char* image_end() {
    return _end;
}
} // namespace
#endif

ProgramImage program_image() {
    const auto start = reinterpret_cast<uintptr_t>(image_start());
    const auto end = reinterpret_cast<uintptr_t>(image_end());
    return {reinterpret_cast<uint8_t*>(image_start()), static_cast<uint32_t>(end - start)};
}

uint32_t program_image_offset(const void* object, uint32_t length) {
    const ProgramImage image = program_image();
    const auto start = reinterpret_cast<uintptr_t>(image.data);
    const auto at = reinterpret_cast<uintptr_t>(object);
    if (at < start || at - start > image.size || image.size - (at - start) < length) {
        char where[32];
        std::snprintf(where, sizeof where, "%p", object);
        throw MachineFault(std::string("object at ") + where +
                           " is not in the program's static data: only static objects have a "
                           "DS:offset (a stack or heap object was passed to the PC)");
    }
    return static_cast<uint32_t>(at - start);
}
