/*
 * Builds the layout of the program's data segment from the host addresses of its registered static
 * objects. Registration keeps a list sorted by address, from which the image joins neighbours into
 * pieces and the offset lookup finds single objects. Both measure from the lowest registered
 * address, so an object registered later below it shifts every offset.
 */
#include "platform/program_image.h"

#include <algorithm>
#include <string>

#include "platform/hex_digits.h"
#include "platform/machine.h"

namespace {
struct Registered {
    uintptr_t start;
    uintptr_t end;
    bool writable;
};

// By address. Built on first use: registrations run as static initialisers in no set order.
std::vector<Registered>& registered() {
    static std::vector<Registered> objects;
    return objects;
}

// Touching or overlapping objects of one kind joined into one piece.
std::vector<Registered> joined() {
    std::vector<Registered> pieces;
    for (const Registered& o : registered()) {
        // Sorted input means only the last piece can meet the next object. Objects of different
        // kinds may touch, but they stay separate pieces.
        if (!pieces.empty() && o.start <= pieces.back().end &&
            o.writable == pieces.back().writable) {
            // The maximum matters when an object lies wholly inside the piece before it.
            pieces.back().end = std::max(pieces.back().end, o.end);
        } else if (!pieces.empty() && o.start < pieces.back().end) {
            throw MachineFault("the program registered overlapping constant and writable storage");
        } else {
            pieces.push_back(o);
        }
    }
    return pieces;
}

[[noreturn]] void not_storage(const void* object) {
    throw MachineFault("object at 0x" + hex_digits(reinterpret_cast<uintptr_t>(object), 1, false) +
                       " is not in the program's registered static storage: only those objects "
                       "have a DS:offset (a stack, heap or host object was passed to the PC)");
}
} // namespace

void register_program_storage(const void* object, std::size_t size, bool writable) {
    const auto start = reinterpret_cast<uintptr_t>(object);
    std::vector<Registered>& objects = registered();
    auto at = objects.end();
    // Searches from the back for the sorted place. Objects with equal starts keep their order of
    // registration.
    while (at != objects.begin() && (at - 1)->start > start) {
        --at;
    }
    objects.insert(at, {start, start + size, writable});
}

ProgramImage program_image() {
    const std::vector<Registered> pieces = joined();
    ProgramImage image{{}, 0};
    if (pieces.empty()) {
        return image;
    }
    const uintptr_t base = pieces.front().start;
    // With the whole span below 4 GB, the narrowing of offsets and sizes to 32 bits below loses
    // nothing.
    if (pieces.back().end - base > UINT32_MAX) {
        throw MachineFault("the program's static storage spans more than 4 GB");
    }
    for (const Registered& p : pieces) {
        image.pieces.push_back({static_cast<uint32_t>(p.start - base),
                                reinterpret_cast<uint8_t*>(p.start),
                                static_cast<uint32_t>(p.end - p.start), p.writable});
    }
    image.size = static_cast<uint32_t>(pieces.back().end - base);
    return image;
}

// The bytes must lie within one registered object, even where neighbours touch. Eight bytes into a
// 16-byte object, a length of 8 is accepted and 9 is not. Comparing with the remaining size avoids
// overflowing the address.
uint32_t program_image_offset(const void* object, uint32_t length) {
    const auto at = reinterpret_cast<uintptr_t>(object);
    for (const Registered& o : registered()) {
        // Starts inside: a pointer just past one object may be another, the host's.
        if (at >= o.start && at < o.end && o.end - at >= length) {
            return static_cast<uint32_t>(at - registered().front().start);
        }
    }
    not_storage(object);
}
