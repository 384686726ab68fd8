#include "platform/program_image.h"

#include <cstdio>
#include <string>

#include "platform/machine.h"

// Placed by the C start-up code and the linker around .data and .bss.
extern "C" char __data_start[];
extern "C" char _end[];

ProgramImage program_image() {
    const auto start = reinterpret_cast<uintptr_t>(__data_start);
    const auto end = reinterpret_cast<uintptr_t>(_end);
    return {reinterpret_cast<uint8_t*>(__data_start), static_cast<uint32_t>(end - start)};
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
