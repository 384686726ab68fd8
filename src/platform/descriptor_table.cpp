/*
 * Hands out entries of a local descriptor table and turns selector and offset pairs into linear
 * addresses. Lookups go through `find`, which accepts only well-formed selectors of entries in
 * use, so `release` and `resolve` reject the same selectors.
 */
#include "platform/descriptor_table.h"

namespace {
constexpr uint32_t BYTE_GRANULAR_LIMIT = 0xFFFFF;
} // namespace

std::optional<int> DescriptorTable::index_of(uint16_t selector) {
    // The low three bits must be exactly 4: table indicator set, privilege 0. So 000Ch names entry
    // 1, while 000Fh is refused.
    if ((selector & 7) != 4) {
        return std::nullopt;
    }
    const int index = selector >> 3;
    if (index == 0 || index >= ENTRIES) {
        return std::nullopt;
    }
    return index;
}

std::optional<uint16_t> DescriptorTable::allocate(int count) {
    if (count <= 0) {
        return std::nullopt;
    }
    // First fit: `run` counts the free entries ending at `index`, and a used one resets it. With
    // entry 2 in use, a request for two yields entries 3 and 4.
    int run = 0;
    for (int index = 1; index < ENTRIES; ++index) {
        run = entries_[index].in_use ? 0 : run + 1;
        if (run == count) {
            const int first = index - count + 1;
            for (int i = first; i <= index; ++i) {
                entries_[i] = Descriptor{};
                entries_[i].access = Descriptor::DATA_WRITABLE_PRESENT;
                entries_[i].flags = Descriptor::DEFAULT_32_BIT;
                entries_[i].in_use = true;
            }
            return selector_of(first);
        }
    }
    return std::nullopt;
}

bool DescriptorTable::release(uint16_t selector) {
    Descriptor* descriptor = find(selector);
    if (descriptor == nullptr) {
        return false;
    }
    *descriptor = Descriptor{};
    return true;
}

Descriptor* DescriptorTable::find(uint16_t selector) {
    const auto index = index_of(selector);
    if (!index || !entries_[*index].in_use) {
        return nullptr;
    }
    return &entries_[*index];
}

const Descriptor* DescriptorTable::find(uint16_t selector) const {
    return const_cast<DescriptorTable*>(this)->find(selector);
}

bool DescriptorTable::set_byte_limit(Descriptor& descriptor, uint32_t limit) {
    if (limit <= BYTE_GRANULAR_LIMIT) {
        descriptor.limit_field = limit;
        descriptor.flags &= static_cast<uint8_t>(~Descriptor::PAGE_GRANULAR);
        return true;
    }
    // The field now counts 4 KB pages, so the low 12 bits must be ones: 1FFFFFh is stored as 1FFh.
    // A refused limit leaves the descriptor untouched.
    if ((limit & 0xFFF) != 0xFFF) {
        return false;
    }
    descriptor.limit_field = limit >> 12;
    descriptor.flags |= Descriptor::PAGE_GRANULAR;
    return true;
}

std::optional<uint32_t> DescriptorTable::resolve(uint16_t selector, uint32_t offset,
                                                 uint32_t length) const {
    const Descriptor* descriptor = find(selector);
    if (descriptor == nullptr || (descriptor->access & Descriptor::PRESENT) == 0) {
        return std::nullopt;
    }
    // Added in 64 bits so that a large offset cannot wrap past the check. An empty range has no
    // last byte and skips it.
    if (length > 0 && uint64_t{offset} + length - 1 > descriptor->byte_limit()) {
        return std::nullopt;
    }
    const uint64_t linear = uint64_t{descriptor->base} + offset;
    // A range may end exactly at 4 GB but not run beyond it.
    if (linear + length > (uint64_t{1} << 32)) {
        return std::nullopt;
    }
    return static_cast<uint32_t>(linear);
}
