#pragma once
#include <cstddef>
#include <cstdlib>
#include <memory>
#include <new>

// Memory that reads as zeros without being written first: a large block is the system's zeroed
// pages, and only those the PC writes are ever touched.
struct FreeMemory {
    void operator()(void* block) const { std::free(block); }
};
template <typename T> using ZeroedArray = std::unique_ptr<T[], FreeMemory>;

inline void* zeroed_block(size_t bytes) {
    void* block = std::calloc(bytes, 1);
    if (block == nullptr) {
        throw std::bad_alloc();
    }
    return block;
}

template <typename T> ZeroedArray<T> zeroed_array(size_t count) {
    return ZeroedArray<T>(static_cast<T*>(zeroed_block(count * sizeof(T))));
}
