#pragma once
#include <cstddef>
#include <type_traits>

// The static objects that make up the program's data segment, named by each source file after
// their definitions: PROGRAM_STORAGE(table, count); a const object is there read-only. Only they
// are, so that a stray far pointer cannot reach the host's own objects.
void register_program_storage(const void* object, std::size_t size, bool writable);

namespace program_storage {
struct Registration {
    template <typename... Object> explicit Registration(Object&... objects) {
        (register_program_storage(&objects, sizeof objects, !std::is_const_v<Object>), ...);
    }
};
} // namespace program_storage

#define PROGRAM_STORAGE_JOIN(a, b) a##b
#define PROGRAM_STORAGE_NAME(number) PROGRAM_STORAGE_JOIN(program_storage_, number)
#define PROGRAM_STORAGE(...)                                                                       \
    static const program_storage::Registration PROGRAM_STORAGE_NAME(__COUNTER__) {                 \
        __VA_ARGS__                                                                                \
    }
