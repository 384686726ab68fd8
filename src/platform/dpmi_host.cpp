/*
 * Answers interrupt 31h by taking each request from the caller's registers and writing the result
 * back into them. Constructing the host resets the machine's descriptors and mappings, loads the
 * program image and sets its segments; later calls enter through operator(), which picks a handler
 * by AX. The machine holds the descriptors and mappings, while the host remembers which segments
 * and selectors it gave out as DOS memory. A DOS block exists in three places, the arena, the
 * descriptor table and the block list, and these must change together.
 */
#include "platform/dpmi_host.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/descriptor_table.h"
#include "platform/dos_memory_arena.h"
#include "platform/machine.h"
#include "platform/memory_words.h"
#include "platform/program_image.h"

namespace {
// Present (80h), code or data (10h), executable (08h) and readable (02h), with the DPL bits zero.
constexpr uint8_t CODE_READABLE_PRESENT = 0x9A;
// The program runs at privilege level 0, so its descriptors must carry DPL 0.
constexpr uint8_t CLIENT_DPL = 0x00;

// The real-mode call structure of function 0300h, by byte offset.
constexpr uint32_t CALL_STRUCTURE_BYTES = 0x32;
// The dword at 0Ch and the bytes from 2Ah up are covered by the range check but neither read nor
// written.
constexpr uint32_t AT_EDI = 0x00, AT_ESI = 0x04, AT_EBP = 0x08, AT_EBX = 0x10, AT_EDX = 0x14,
                   AT_ECX = 0x18, AT_EAX = 0x1C, AT_FLAGS = 0x20, AT_ES = 0x22, AT_DS = 0x24,
                   AT_FS = 0x26, AT_GS = 0x28;

constexpr uint32_t FREE_MEMORY_INFO_BYTES = 48;

// DPMI passes 32-bit values in two 16-bit registers: pair(0x000B, 0x8000) is 0x000B8000.
uint32_t pair(uint16_t high, uint16_t low) {
    return uint32_t{high} << 16 | low;
}

class DpmiHost {
  public:
    DpmiHost(Machine& machine, DpmiHostSettings settings)
        : machine_(machine), settings_(std::move(settings)),
          arena_(DOS_ARENA_FIRST_SEGMENT, DOS_ARENA_END_SEGMENT) {
        load_program();
    }

    // Carry is cleared before anything else, so a handler that simply returns reports success, and
    // a refusal has to go through fail().
    void operator()(CpuRegisters& r) {
        const uint16_t function = r.ax();
        r.set_carry(false);
        // Checked before the switch, so a refused call changes no descriptor, block or mapping.
        if (std::find(settings_.failing_functions.begin(), settings_.failing_functions.end(),
                      function) != settings_.failing_functions.end()) {
            refuse_as_told(r);
            return;
        }
        switch (function) {
        case 0x0000:
            allocate_descriptors(r);
            break;
        case 0x0001:
            free_descriptor(r);
            break;
        case 0x0006:
            get_base(r);
            break;
        case 0x0007:
            set_base(r);
            break;
        case 0x0008:
            set_limit(r);
            break;
        case 0x0009:
            set_access_rights(r);
            break;
        case 0x0100:
            allocate_dos_memory(r);
            break;
        case 0x0101:
            free_dos_memory(r);
            break;
        case 0x0300:
            simulate_real_mode_interrupt(r);
            break;
        case 0x0400:
            r.set_ax(0x005A); // version 0.90
            r.set_bx(0x0003); // 32-bit host; reflected interrupts run in real mode
            // Only CL changes, to processor type 3 (a 386); the upper 24 bits of ECX are kept.
            r.ecx = (r.ecx & ~0xFFu) | 0x03;
            r.set_dx(0x0870); // master and slave interrupt controller bases
            break;
        case 0x0500:
            free_memory_information(r);
            break;
        case 0x0800:
            map_physical(r);
            break;
        case 0x0801:
            unmap_physical(r);
            break;
        default:
            fail(r, DPMI_UNSUPPORTED_FUNCTION);
            break;
        }
    }

  private:
    struct DosBlock {
        uint16_t segment;
        uint16_t selector;
    };

    // Touches only AX and carry. A handler that also reports a size in BX sets it after this call.
    static void fail(CpuRegisters& r, uint16_t code) {
        r.set_ax(code);
        r.set_carry(true);
    }

    // Gives the error that the real handler would give when it runs out, so the program takes its
    // usual failure path. AX still holds the function number here, because no handler has run.
    void refuse_as_told(CpuRegisters& r) {
        switch (r.ax()) {
        case 0x0000:
            fail(r, DPMI_DESCRIPTOR_UNAVAILABLE);
            break;
        case 0x0100:
            fail(r, DOS_INSUFFICIENT_MEMORY);
            // Zero paragraphs free leaves the program no smaller size to try again with.
            r.set_bx(0);
            break;
        default:
            fail(r, DPMI_RESOURCE_UNAVAILABLE);
            break;
        }
    }

    // The extender has loaded the program: one code and one data segment over its static data,
    // which is where its DS:offset names point.
    void load_program() {
        // A host starts with an empty descriptor table and nothing mapped.
        machine_.descriptors() = DescriptorTable{};
        machine_.unmap_all_physical();
        ProgramImage image = program_image();
        // Read before the image is moved into the machine below.
        const uint32_t size = image.size;
        const uint32_t pages = (size + 0xFFF) / 0x1000;
        const uint32_t base = machine_.map_program_image(std::move(image));
        DescriptorTable& ldt = machine_.descriptors();
        // Both descriptors come from one request so that they are neighbours. The low three bits
        // of a selector are not part of its index, so the next descriptor is 8 higher.
        const auto code = ldt.allocate(2);
        if (!code) {
            machine_.fault("DPMI host: no descriptors for the program");
        }
        code_selector_ = *code;
        data_selector_ = static_cast<uint16_t>(*code + 8);
        for (const uint16_t selector : {code_selector_, data_selector_}) {
            Descriptor& d = *ldt.find(selector);
            d.base = base;
            // Descriptor limits above 1 MB count whole 4 KB pages, so the size is rounded up:
            // 0x12345 bytes take 0x13 pages and give the limit 0x12FFF. An empty image needs its
            // own case, since 0 - 1 would wrap to a 4 GB limit.
            DescriptorTable::set_byte_limit(d, pages == 0 ? 0 : pages * 0x1000 - 1);
            d.access = selector == code_selector_ ? CODE_READABLE_PRESENT
                                                  : Descriptor::DATA_WRITABLE_PRESENT;
            // Added with |= so that the flags already in the descriptor, including any that belong
            // to its limit, survive.
            d.flags |= Descriptor::DEFAULT_32_BIT;
        }
        // The byte limit stops at the end of the static data, not at the end of its last page.
        if (size <= 0x100000 && size > 0) {
            // Up to 1 MB the limit can be exact: 0x12345 bytes give 0x12344. The code selector
            // keeps the page-rounded limit.
            DescriptorTable::set_byte_limit(*ldt.find(data_selector_), size - 1);
        }
        machine_.segments =
            SegmentImage{data_selector_, code_selector_, data_selector_, data_selector_, 0, 0};
    }

    // Selectors the program must not free or reshape with the descriptor functions.
    bool owned_by_host(uint16_t selector) const {
        // A DOS block's selector counts as the host's because free_dos_memory gives up the
        // segment, the descriptor and the list entry as one. Freeing the selector alone would
        // leave an entry for a descriptor that is gone.
        return selector == code_selector_ || selector == data_selector_ ||
               std::any_of(dos_blocks_.begin(), dos_blocks_.end(),
                           [selector](const DosBlock& b) { return b.selector == selector; });
    }

    // Looks up a selector that the program may change. On nullptr the error is already in r, so
    // the caller only has to return.
    Descriptor* client_descriptor(CpuRegisters& r, uint16_t selector) {
        Descriptor* d = machine_.descriptors().find(selector);
        if (d == nullptr || owned_by_host(selector)) {
            fail(r, DPMI_INVALID_SELECTOR);
            return nullptr;
        }
        return d;
    }

    void allocate_descriptors(CpuRegisters& r) {
        if (r.cx() == 0) {
            fail(r, DPMI_INVALID_VALUE);
            return;
        }
        const auto first = machine_.descriptors().allocate(r.cx());
        if (!first) {
            fail(r, DPMI_DESCRIPTOR_UNAVAILABLE);
            return;
        }
        // Only the first selector is reported; the others of the request follow at steps of 8.
        r.set_ax(*first);
    }

    void free_descriptor(CpuRegisters& r) {
        if (client_descriptor(r, r.bx()) != nullptr) {
            machine_.descriptors().release(r.bx());
        }
    }

    // Uses a plain lookup instead of client_descriptor, so the program can also ask for the base
    // of its own code and data segments and of its DOS blocks. A base of 0x10000000 comes back as
    // CX = 0x1000, DX = 0.
    void get_base(CpuRegisters& r) {
        const Descriptor* d = machine_.descriptors().find(r.bx());
        if (d == nullptr) {
            fail(r, DPMI_INVALID_SELECTOR);
            return;
        }
        r.set_cx(static_cast<uint16_t>(d->base >> 16));
        r.set_dx(static_cast<uint16_t>(d->base));
    }

    void set_base(CpuRegisters& r) {
        if (Descriptor* d = client_descriptor(r, r.bx())) {
            d->base = pair(r.cx(), r.dx());
        }
    }

    void set_limit(CpuRegisters& r) {
        if (Descriptor* d = client_descriptor(r, r.bx())) {
            // Works on a copy, so a refused limit leaves the descriptor exactly as it was.
            Descriptor changed = *d;
            if (!DescriptorTable::set_byte_limit(changed, pair(r.cx(), r.dx()))) {
                fail(r, DPMI_INVALID_VALUE);
                return;
            }
            *d = changed;
        }
    }

    void set_access_rights(CpuRegisters& r) {
        Descriptor* d = client_descriptor(r, r.bx());
        if (d == nullptr) {
            return;
        }
        const uint8_t access = r.cl();
        const uint8_t extended = r.ch();
        // System descriptors, any DPL other than 0 and reserved bits are turned away before either
        // field is stored. For example, 0x92 is writable data at DPL 0, while 0xF2 is the same at
        // DPL 3 and is refused.
        if ((access & Descriptor::CODE_OR_DATA) == 0 ||
            (access & Descriptor::DPL_MASK) != CLIENT_DPL ||
            (extended & Descriptor::FLAGS_RESERVED) != 0) {
            fail(r, DPMI_INVALID_VALUE);
            return;
        }
        d->access = access;
        // Keeps the granularity, default-size and available bits. The low four bits, where a
        // descriptor holds limit bits 16 to 19, are masked off, because the limit is set through
        // function 0008h.
        d->flags = extended & 0xD0;
    }

    void allocate_dos_memory(CpuRegisters& r) {
        const uint32_t paragraphs = r.bx();
        if (paragraphs == 0) {
            fail(r, DPMI_INVALID_VALUE);
            // The arena spans 0x9000 paragraphs, so the largest run fits in BX.
            r.set_bx(static_cast<uint16_t>(arena_.largest_free()));
            return;
        }
        const auto segment = arena_.allocate(paragraphs);
        if (!segment) {
            fail(r, DOS_INSUFFICIENT_MEMORY);
            r.set_bx(static_cast<uint16_t>(arena_.largest_free()));
            return;
        }
        const auto selector = machine_.descriptors().allocate(1);
        if (!selector) {
            // Without a selector the program could not free the segment through 0101h, so the
            // segment goes back to the arena before the call fails.
            arena_.release(*segment);
            fail(r, DPMI_DESCRIPTOR_UNAVAILABLE);
            return;
        }
        Descriptor& d = *machine_.descriptors().find(*selector);
        d.base = uint32_t{*segment} * 16;
        // 0x10 paragraphs are 256 bytes and give the limit 0xFF. Even the whole arena ends at
        // 0x8FFFF, below the 1 MB where limits turn into pages.
        DescriptorTable::set_byte_limit(d, paragraphs * 16 - 1);
        dos_blocks_.push_back({*segment, *selector});
        r.set_ax(*segment);
        r.set_dx(*selector);
    }

    void free_dos_memory(CpuRegisters& r) {
        const uint16_t selector = r.dx();
        const auto it =
            std::find_if(dos_blocks_.begin(), dos_blocks_.end(),
                         [selector](const DosBlock& b) { return b.selector == selector; });
        if (it == dos_blocks_.end()) {
            // Tells a selector that does not exist from one that does but is no DOS block, such as
            // the program's own data selector.
            fail(r, machine_.descriptors().find(selector) == nullptr ? DPMI_INVALID_SELECTOR
                                                                     : DOS_INCORRECT_SEGMENT);
            return;
        }
        // The list entry goes last, because `it` still supplies the segment here.
        arena_.release(it->segment);
        machine_.descriptors().release(selector);
        dos_blocks_.erase(it);
    }

    void simulate_real_mode_interrupt(CpuRegisters& r) {
        if (r.cx() != 0) {
            fail(r, DPMI_INVALID_VALUE); // no protected-mode stack to copy words from
            return;
        }
        // Checks the whole structure against the selector's limit before any service runs, so a
        // bad pointer has no side effects.
        const auto linear = machine_.descriptors().resolve(r.es, r.edi, CALL_STRUCTURE_BYTES);
        if (!linear) {
            fail(r, DPMI_INVALID_SELECTOR);
            return;
        }
        // The service works on its own register set. The program sees the results only in the
        // structure; its own registers stay as they were apart from the cleared carry.
        CpuRegisters real;
        {
            const uint8_t* s = machine_.linear_read_view(*linear, CALL_STRUCTURE_BYTES);
            real.edi = get32(s + AT_EDI);
            real.esi = get32(s + AT_ESI);
            real.ebp = get32(s + AT_EBP);
            real.ebx = get32(s + AT_EBX);
            real.edx = get32(s + AT_EDX);
            real.ecx = get32(s + AT_ECX);
            real.eax = get32(s + AT_EAX);
            real.flags = get16(s + AT_FLAGS);
            real.es = get16(s + AT_ES);
            real.ds = get16(s + AT_DS);
            real.fs = get16(s + AT_FS);
            real.gs = get16(s + AT_GS);
        }
        // BL chooses the vector. If that vector has no service, the registers come back unchanged
        // and are written back as they were read.
        machine_.interrupt(r.bl(), real);
        // The service may have moved memory views; look the structure up again.
        uint8_t* s = machine_.linear_view(*linear, CALL_STRUCTURE_BYTES);
        put32(s + AT_EDI, real.edi);
        put32(s + AT_ESI, real.esi);
        put32(s + AT_EBP, real.ebp);
        put32(s + AT_EBX, real.ebx);
        put32(s + AT_EDX, real.edx);
        put32(s + AT_ECX, real.ecx);
        put32(s + AT_EAX, real.eax);
        // The service's own carry reaches the program in this word. Carry in r says only whether
        // function 0300h itself worked.
        put16(s + AT_FLAGS, real.flags);
        put16(s + AT_ES, real.es);
        put16(s + AT_DS, real.ds);
        put16(s + AT_FS, real.fs);
        put16(s + AT_GS, real.gs);
    }

    // This host lends no extended memory (function 0501h is not offered), so the largest block
    // it can allocate is empty; what it does not track reads as not available.
    void free_memory_information(CpuRegisters& r) {
        const auto linear = machine_.descriptors().resolve(r.es, r.edi, FREE_MEMORY_INFO_BYTES);
        if (!linear) {
            fail(r, DPMI_INVALID_SELECTOR);
            return;
        }
        // The selector's limit has been checked, but the machine still faults here if the linear
        // range behind it is not mapped or is constant program storage.
        uint8_t* block = machine_.linear_view(*linear, FREE_MEMORY_INFO_BYTES);
        std::memset(block, 0xFF, FREE_MEMORY_INFO_BYTES); // each field: not available
        put32(block + 0x00, 0);                           // largest available free block, bytes
        put32(block + 0x04, 0);                           // maximum unlocked page allocation
        put32(block + 0x08, 0);                           // maximum locked page allocation
        put32(block + 0x14, 0);                           // free pages
    }

    void map_physical(CpuRegisters& r) {
        const uint32_t physical = pair(r.bx(), r.cx());
        const uint32_t size = pair(r.si(), r.di());
        // The first megabyte is already reachable at its own addresses, so only ranges above it
        // can be mapped.
        if (size == 0 || physical < Machine::CONVENTIONAL_BYTES) {
            fail(r, DPMI_INVALID_VALUE);
            return;
        }
        const uint32_t linear = machine_.map_physical(physical, size);
        // Zero can stand for failure because a successful mapping lies at 1 MB or higher.
        if (linear == 0) {
            fail(r, DPMI_INVALID_VALUE);
            return;
        }
        r.set_bx(static_cast<uint16_t>(linear >> 16));
        r.set_cx(static_cast<uint16_t>(linear));
    }

    void unmap_physical(CpuRegisters& r) {
        // BX:CX must be exactly the address that 0800h returned; an address inside the mapping is
        // not accepted.
        if (!machine_.unmap_linear(pair(r.bx(), r.cx()))) {
            fail(r, DPMI_INVALID_LINEAR_ADDRESS);
        }
    }

    Machine& machine_;
    DpmiHostSettings settings_;
    DosMemoryArena arena_;
    // One entry for each DOS block not yet freed, pairing its arena segment with its selector.
    std::vector<DosBlock> dos_blocks_;
    uint16_t code_selector_ = 0;
    uint16_t data_selector_ = 0;
};
} // namespace

void install_dpmi_host(Machine& machine, DpmiHostSettings settings) {
    // A std::function must be copyable, and interrupt_service hands out copies. Through the shared
    // pointer all of them use one arena and one block list. The constructor has already reset the
    // machine and loaded the program when the vector is set.
    auto host = std::make_shared<DpmiHost>(machine, std::move(settings));
    machine.set_interrupt(0x31, [host](CpuRegisters& r) { (*host)(r); });
}
