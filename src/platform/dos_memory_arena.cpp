/*
 * Keeps the taken blocks in address order and works out the free gaps between them on each call.
 * Releasing a block therefore merges it with free neighbours without further work.
 */
#include "platform/dos_memory_arena.h"

#include <algorithm>

DosMemoryArena::DosMemoryArena(uint16_t first_segment, uint16_t end_segment)
    : first_(first_segment), end_(end_segment) {}

std::optional<uint16_t> DosMemoryArena::allocate(uint32_t paragraphs) {
    if (paragraphs == 0) {
        return std::nullopt;
    }
    uint32_t free_from = first_;
    // The pass at end() tests the last gap, up to end_, before giving up. With a single block of
    // 0x100 paragraphs at 0x1000, the second pass starts from 0x1100. Inserting before `it` keeps
    // the address order that the gap subtractions rely on.
    for (auto it = blocks_.begin();; ++it) {
        const uint32_t free_to = it == blocks_.end() ? end_ : it->segment;
        if (free_to - free_from >= paragraphs) {
            blocks_.insert(it, Block{free_from, paragraphs});
            return static_cast<uint16_t>(free_from);
        }
        if (it == blocks_.end()) {
            return std::nullopt;
        }
        free_from = it->segment + it->paragraphs;
    }
}

bool DosMemoryArena::release(uint16_t segment) {
    const auto it = std::find_if(blocks_.begin(), blocks_.end(),
                                 [segment](const Block& b) { return b.segment == segment; });
    if (it == blocks_.end()) {
        return false;
    }
    blocks_.erase(it);
    return true;
}

uint32_t DosMemoryArena::largest_free() const {
    uint32_t largest = 0;
    uint32_t free_from = first_;
    for (const Block& b : blocks_) {
        largest = std::max(largest, b.segment - free_from);
        free_from = b.segment + b.paragraphs;
    }
    return std::max(largest, end_ - free_from);
}
