/*
 * Routes a program's memory, interrupt and port accesses to the parts of one emulated PC. A
 * selector access becomes a linear address through the descriptor table, and linear_access then
 * finds the storage behind it and returns a host pointer; a range that nothing backs ends in
 * fault(), which throws. Interrupts and ports go to handlers that devices have registered, and an
 * interrupt first brings the video card up to the clock's time. A scope object decides which
 * machine current_machine() returns.
 */
#include "platform/machine.h"

#include <algorithm>
#include <string>

#include "platform/hex_digits.h"

namespace {
Machine* current = nullptr;
// The program's data must stay clear of the physical ranges the host may map up high.
constexpr uint32_t PROGRAM_LINEAR_LIMIT = 0xC0000000;
constexpr uint32_t PAGE_MASK = 0xFFF;
} // namespace

Machine::Machine(CardProfile card, std::unique_ptr<Clock> clock)
    : card_(std::move(card)), clock_(std::move(clock)), conventional_(CONVENTIONAL_BYTES) {
    // The card gets a plain pointer, while clock_ keeps ownership.
    card_.set_clock(clock_.get());
    card_.on_retrace = [this](int64_t retrace) {
        // Entries stay in the list after they fire. Several keys set for one retrace are struck in
        // the order they were added.
        for (const auto& [when, code] : scheduled_keys_) {
            if (when == retrace) {
                keyboard_.strike(code);
            }
        }
    };
}

// `end` is exclusive and 64 bits wide, because a range may reach the top of the address space:
// 0xFFFFF000 plus 0x1000 would wrap to 0. An lfb of 0 means that the card has no linear buffer.
bool Machine::in_linear_buffer(uint32_t address, uint64_t end) const {
    const uint32_t lfb = card_.profile().linear_buffer_address;
    return lfb != 0 && address >= lfb && end <= uint64_t{lfb} + card_.vram_size();
}

uint8_t* Machine::physical_view(uint32_t address, uint32_t length) {
    const uint64_t end = uint64_t{address} + length;
    if (address >= WINDOW_A && end <= WINDOW_END) {
        return card_.window_view(address - WINDOW_A, length);
    }
    // A range that crosses an edge of the window has no single storage behind it: two bytes at
    // 0x9FFFF get nullptr.
    if (end <= CONVENTIONAL_BYTES && (end <= WINDOW_A || address >= WINDOW_END)) {
        return conventional_.data() + address;
    }
    if (in_linear_buffer(address, end)) {
        return card_.vram_view(address - card_.profile().linear_buffer_address, length);
    }
    return nullptr;
}

uint8_t* Machine::linear_view(uint32_t address, uint32_t length) {
    return linear_access(address, length, true);
}

const uint8_t* Machine::linear_read_view(uint32_t address, uint32_t length) {
    return linear_access(address, length, false);
}

// Tries the first megabyte, then the program's storage, then the mappings. `write` matters only
// for the program's storage, where constants may be read but not written.
uint8_t* Machine::linear_access(uint32_t address, uint32_t length, bool write) {
    const uint64_t end = uint64_t{address} + length;
    if (end <= CONVENTIONAL_BYTES) {
        if (uint8_t* view = physical_view(address, length)) {
            return view;
        }
    }
    if (address >= PROGRAM_LINEAR_BASE && end <= uint64_t{PROGRAM_LINEAR_BASE} + program_.size) {
        return program_view(address - PROGRAM_LINEAR_BASE, length, write);
    }
    for (const Mapping& m : mappings_) {
        // The access must fit in one mapping; neighbouring mappings are not joined.
        if (address >= m.linear && end <= uint64_t{m.linear} + m.size) {
            if (uint8_t* view = physical_view(m.physical + (address - m.linear), length)) {
                return view;
            }
        }
    }
    fault("access to unmapped linear memory at " + std::to_string(address) + " (" +
          std::to_string(length) + " bytes)");
}

// Only the registered objects are the program's: what lies between them is the host's.
uint8_t* Machine::program_view(uint32_t offset, uint32_t length, bool write) {
    // Finds the first piece that starts beyond `offset`, so only the piece before it can hold the
    // range. This needs the pieces sorted by offset. With pieces at 0, 0x100 and 0x200, offset
    // 0x180 picks the one at 0x100 and returns its data plus 0x80.
    const auto after =
        std::upper_bound(program_.pieces.begin(), program_.pieces.end(), offset,
                         [](uint32_t at, const ProgramPiece& piece) { return at < piece.offset; });
    if (after != program_.pieces.begin()) {
        const ProgramPiece& piece = *(after - 1);
        if (uint64_t{offset} + length <= uint64_t{piece.offset} + piece.size) {
            if (write && !piece.writable) {
                fault("write to the program's constant storage at offset " +
                      std::to_string(offset) + " (" + std::to_string(length) + " bytes)");
            }
            return piece.data + (offset - piece.offset);
        }
    }
    fault("access outside the program's storage at offset " + std::to_string(offset) + " (" +
          std::to_string(length) + " bytes)");
}

uint32_t Machine::map_physical(uint32_t physical, uint32_t size) {
    if (size == 0 || physical < CONVENTIONAL_BYTES) {
        return 0;
    }
    // Memory is mapped in whole 4 KB pages, so the pages the range touches must all exist.
    const uint32_t first_page = physical & ~PAGE_MASK;
    // Rounds up in 64 bits so that the end cannot wrap. For 0x1000 bytes at 0xE0000800 the pages
    // run from 0xE0000000 to 0xE0002000, two in all.
    const uint64_t end = (uint64_t{physical} + size + PAGE_MASK) & ~uint64_t{PAGE_MASK};
    // Above the first megabyte there is only the linear buffer; it is not touched by a mapping.
    if (end - first_page > UINT32_MAX || !in_linear_buffer(first_page, end)) {
        return 0;
    }
    if (program_.size != 0 && physical < uint64_t{PROGRAM_LINEAR_BASE} + program_.size &&
        end > PROGRAM_LINEAR_BASE) {
        return 0; // the identity mapping would cover the program's own data
    }
    // Identity mapping, as a DPMI host without paging tricks gives it.
    mappings_.push_back(
        {first_page, first_page, static_cast<uint32_t>(end - first_page), physical});
    // Returns the exact address asked for, not the start of its page; `given_out` stores the same
    // value so that unmap_linear can find the mapping.
    return physical;
}

bool Machine::unmap_linear(uint32_t linear) {
    const auto it = std::find_if(mappings_.begin(), mappings_.end(),
                                 [linear](const Mapping& m) { return m.given_out == linear; });
    if (it == mappings_.end()) {
        return false;
    }
    // Removes one mapping only, so a range mapped twice has to be unmapped twice.
    mappings_.erase(it);
    return true;
}

uint32_t Machine::map_program_image(ProgramImage image) {
    // Checked before the move, so an image that is too large leaves the earlier one in place.
    if (image.size > PROGRAM_LINEAR_LIMIT - PROGRAM_LINEAR_BASE) {
        fault("the program's static data is too large for its linear range");
    }
    program_ = std::move(image);
    return PROGRAM_LINEAR_BASE;
}

uint32_t Machine::resolve(uint16_t selector, uint32_t offset, uint32_t length) {
    const auto linear = descriptors_.resolve(selector, offset, length);
    if (!linear) {
        fault("protection fault: " + std::to_string(length) + " bytes at " +
              hex_digits(selector, 4) + ":" + hex_digits(offset, 8) +
              " (selector not allocated or beyond its limit)");
    }
    return *linear;
}

uint8_t* Machine::selector_view(uint16_t selector, uint32_t offset, uint32_t length) {
    return linear_view(resolve(selector, offset, length), length);
}

const uint8_t* Machine::selector_read_view(uint16_t selector, uint32_t offset, uint32_t length) {
    return linear_read_view(resolve(selector, offset, length), length);
}

void Machine::set_interrupt(uint8_t number, InterruptService service) {
    // The table has 256 entries, so any 8-bit number is a valid index. A new service replaces the
    // old one; a device that wants to chain must fetch that first.
    interrupts_[number] = std::move(service);
}

void Machine::interrupt(uint8_t number, CpuRegisters& registers) {
    // The beam does not wait for the program: a retrace that began while it computed is shown
    // with what display memory held then, not with what the next port read would find.
    card_.advance_to(clock_->now());
    if (interrupts_[number]) {
        interrupts_[number](registers);
    }
}

namespace {
template <typename Handlers> auto find_port(Handlers& handlers, uint16_t port) {
    return std::find_if(handlers.begin(), handlers.end(),
                        [port](const auto& entry) { return entry.first == port; });
}

template <typename Handler>
void set_port(std::vector<std::pair<uint16_t, Handler>>& handlers, uint16_t port, Handler handler) {
    // Replacing in place keeps one entry for each port, which matters because find_port stops at
    // the first match.
    if (const auto it = find_port(handlers, port); it != handlers.end()) {
        it->second = std::move(handler);
    } else {
        handlers.emplace_back(port, std::move(handler));
    }
}
} // namespace

void Machine::set_port_reader(uint16_t port, PortReader reader) {
    set_port(port_readers_, port, std::move(reader));
}

void Machine::set_port_writer(uint16_t port, PortWriter writer) {
    set_port(port_writers_, port, std::move(writer));
}

PortReader Machine::port_reader(uint16_t port) const {
    const auto it = find_port(port_readers_, port);
    // An unclaimed port gives an empty function, so the caller must test it before calling.
    return it == port_readers_.end() ? PortReader{} : it->second;
}

uint8_t Machine::port_in(uint16_t port) {
    // Polls before the read, so a program that waits in a loop on a port still lets the host
    // deliver its events.
    if (host_poll) {
        host_poll();
    }
    const auto it = find_port(port_readers_, port);
    // A port without a reader gives 0xFF, as an undriven PC bus usually does; port_out drops such
    // writes.
    return it == port_readers_.end() ? 0xFF : it->second();
}

void Machine::port_out(uint16_t port, uint8_t value) {
    const auto it = find_port(port_writers_, port);
    if (it != port_writers_.end()) {
        it->second(value);
    }
}

void Machine::strike_key_at_retrace(int64_t retrace, uint16_t code) {
    scheduled_keys_.emplace_back(retrace, code);
}

void Machine::fault(const std::string& what) {
    throw MachineFault(what);
}

Machine& current_machine() {
    if (current == nullptr) {
        throw MachineFault("no machine is running");
    }
    return *current;
}

// Scopes nest: each remembers the machine that was current before it and restores it at the end,
// so they must end in reverse order. The machine must outlive its scope.
MachineScope::MachineScope(Machine& machine) : previous_(current) {
    current = &machine;
}
MachineScope::~MachineScope() {
    current = previous_;
}
