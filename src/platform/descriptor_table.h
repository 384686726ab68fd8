#pragma once
#include <array>
#include <cstdint>
#include <optional>

// One segment descriptor as the processor keeps it: base, the 20-bit limit field, the access
// rights byte and the high nibble of the extended type (granularity, default size, AVL).
struct Descriptor {
    static constexpr uint8_t PRESENT = 0x80;
    static constexpr uint8_t CODE_OR_DATA = 0x10;
    static constexpr uint8_t DPL_MASK = 0x60;
    static constexpr uint8_t PAGE_GRANULAR = 0x80; // in `flags`
    static constexpr uint8_t DEFAULT_32_BIT = 0x40;
    static constexpr uint8_t FLAGS_RESERVED = 0x20;
    static constexpr uint8_t DATA_WRITABLE_PRESENT = 0x92; // a present read/write data segment

    uint32_t base = 0;
    uint32_t limit_field = 0;
    uint8_t access = 0;
    uint8_t flags = 0;
    bool in_use = false;

    // The last valid offset, as the processor checks it.
    uint32_t byte_limit() const {
        return (flags & PAGE_GRANULAR) != 0 ? limit_field << 12 | 0xFFF : limit_field;
    }
};

// The local descriptor table of the program's virtual machine. Selectors name entries with the
// table indicator set and requested privilege 0, the level the program runs at.
class DescriptorTable {
  public:
    static constexpr int ENTRIES = 1024;

    static constexpr uint16_t selector_of(int index) {
        return static_cast<uint16_t>(index << 3 | 4);
    }

    // `count` consecutive fresh entries (data, present, byte limit 0, base 0); the first selector.
    std::optional<uint16_t> allocate(int count);
    bool release(uint16_t selector);
    // The entry of an allocated selector, or nullptr.
    Descriptor* find(uint16_t selector);
    const Descriptor* find(uint16_t selector) const;

    // Sets a byte limit as DPMI function 0008h does: above 1 MB it must end on a page.
    static bool set_byte_limit(Descriptor& descriptor, uint32_t limit);

    // The linear address of `length` bytes at `offset` through `selector`, or nullopt when the
    // selector is not allocated, the segment is not present, or the range passes the limit.
    std::optional<uint32_t> resolve(uint16_t selector, uint32_t offset, uint32_t length) const;

  private:
    static std::optional<int> index_of(uint16_t selector);

    // Entry 0 is never handed out, so no valid selector is ever 0004h.
    std::array<Descriptor, ENTRIES> entries_{};
};
