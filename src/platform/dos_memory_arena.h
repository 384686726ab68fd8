#pragma once
#include <cstdint>
#include <optional>
#include <vector>

// Conventional memory between two segments, handed out first-fit in 16-byte paragraphs.
class DosMemoryArena {
  public:
    DosMemoryArena(uint16_t first_segment, uint16_t end_segment);

    // The segment of a new block of `paragraphs`, or nullopt when no free run is long enough.
    std::optional<uint16_t> allocate(uint32_t paragraphs);
    bool release(uint16_t segment);
    // The longest free run, in paragraphs.
    uint32_t largest_free() const;

  private:
    struct Block {
        uint32_t segment;
        uint32_t paragraphs;
    };

    uint32_t first_;
    uint32_t end_;
    std::vector<Block> blocks_; // in address order
};
