#pragma once
#include <cstddef>
#include <type_traits>

// The program's static objects that make up its data segment, as its linker would lay them out
// on the target; constant objects are in the segment too, read-only. Each source file names its
// own after their definitions: PROGRAM_STORAGE(table, count);
void register_program_storage(const void* object, std::size_t size, bool writable);

namespace program_storage {
struct Registration {
    template <typename... Object> explicit Registration(Object&... objects) {
        (register_program_storage(&objects, sizeof objects, !std::is_const_v<Object>), ...);
    }
};
} // namespace program_storage

#define PROGRAM_STORAGE_JOIN(a, b) a##b
#define PROGRAM_STORAGE_NAME(line) PROGRAM_STORAGE_JOIN(program_storage_at_, line)
#define PROGRAM_STORAGE(...)                                                                       \
    static const program_storage::Registration PROGRAM_STORAGE_NAME(__LINE__) {                    \
        __VA_ARGS__                                                                                \
    }
