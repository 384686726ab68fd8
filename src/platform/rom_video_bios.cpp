#include "platform/rom_video_bios.h"

#include <bit>
#include <cstdio>
#include <cstring>
#include <exception>
#include <utility>

#include "platform/dispi_card.h"
#include "platform/machine.h"
#include "platform/memory_words.h"

#include <x86emu.h>
// The emulator's header defines these as macros; nothing here needs them.
#undef u8
#undef u16
#undef u32
#undef u64
#undef s8
#undef s16
#undef s32
#undef s64

// The ROM is x86 code: it reads and writes memory little-endian, and shares it with a program
// that reads it in the host's order (the build leaves it out on a big-endian host).
static_assert(std::endian::native == std::endian::little);

namespace {
constexpr uint32_t WINDOW_START = 0xA0000;
constexpr uint32_t WINDOW_END = 0xB0000;
constexpr uint32_t ROM_START = 0xC0000;
constexpr uint32_t MEMORY_END = 0x100000;

// In the system BIOS segment: an IRET for every vector the ROM does not take over, and the two
// stubs through which the host enters the ROM. The stack grows down from below the stubs.
constexpr uint16_t IRET_OFFSET = 0xFF53;
constexpr uint16_t POST_STUB = 0xFF00; // CALL FAR C000:0003; HLT
constexpr uint16_t INT_STUB = 0xFF10;  // INT 10h; HLT
constexpr uint16_t STACK_TOP = 0xFE00;
constexpr uint8_t POST_CODE[] = {0x9A, 0x03, 0x00, 0x00, 0xC0, 0xF4};
constexpr uint8_t INT_CODE[] = {0xCD, 0x10, 0xF4};
constexpr uint8_t IRET = 0xCF;

// BIOS data area: equipment word (colour 80x25, one floppy), memory size, current video mode.
constexpr uint32_t BDA_EQUIPMENT = 0x410;
constexpr uint32_t BDA_MEMORY_KB = 0x413;
constexpr uint32_t BDA_VIDEO_MODE = 0x449;

// AX at POST: the PCI bus/device/function of the card; there is no PCI bus here.
constexpr uint32_t POST_AX = 0x0010;
constexpr uint32_t INITIAL_FLAGS = 0x0202; // interrupts enabled

unsigned access_bytes(unsigned type) {
    switch (type & 0xFF) {
    case X86EMU_MEMIO_16:
        return 2;
    case X86EMU_MEMIO_32:
        return 4;
    default:
        return 1;
    }
}

std::string hex(uint32_t value, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "%0*X", digits, value);
    return text;
}
} // namespace

// Nothing may unwind through the emulator's C frames: an exception from the machine (a scan-out
// whose picture cannot be written, a fault) is kept, the emulator stopped, and the exception
// thrown again once x86emu_run has returned. Until then no access has any effect.
struct RomVideoBios::Callbacks {
    static unsigned memio(x86emu_t* emu, uint32_t address, uint32_t* value, unsigned type) {
        auto& bios = *static_cast<RomVideoBios*>(emu->_private);
        if (bios.failure_) {
            *value = 0xFFFFFFFF;
            return 0;
        }
        try {
            return access(bios, address, value, type);
        } catch (...) {
            bios.failure_ = std::current_exception();
            *value = 0xFFFFFFFF;
            x86emu_stop(emu);
            return 0;
        }
    }

    static unsigned access(RomVideoBios& bios, uint32_t address, uint32_t* value, unsigned type) {
        const unsigned bytes = access_bytes(type);
        switch (type & ~0xFFu) {
        case X86EMU_MEMIO_R:
        case X86EMU_MEMIO_X:
            *value = bios.read_memory(address, bytes);
            return 0;
        case X86EMU_MEMIO_W:
            bios.write_memory(address, *value, bytes);
            return 0;
        case X86EMU_MEMIO_I:
            *value = bios.card_->port_in(static_cast<uint16_t>(address), bytes);
            return 0;
        case X86EMU_MEMIO_O:
            bios.card_->port_out(static_cast<uint16_t>(address), *value, bytes);
            return 0;
        default:
            return 1;
        }
    }

    static int interrupt(x86emu_t* emu, uint8_t number, unsigned type) {
        if ((type & 0xFF) != INTR_TYPE_FAULT) {
            return 0; // a software interrupt: through the vector table, as on the PC
        }
        auto& bios = *static_cast<RomVideoBios*>(emu->_private);
        bios.fault_number_ = number;
        bios.fault_address_ = uint32_t{emu->x86.saved_cs} << 16 | (emu->x86.saved_eip & 0xFFFF);
        x86emu_stop(emu);
        return 1;
    }
};

RomVideoBios::RomVideoBios(Machine& machine, RomImage rom, uint64_t instruction_budget)
    : machine_(machine), rom_(std::move(rom)), card_(std::make_shared<DispiCard>(machine)),
      memory_(machine.conventional()),
      rom_end_(ROM_START + static_cast<uint32_t>(rom_.bytes.size())), read_only_end_(ROM_START),
      budget_(instruction_budget) {
    if (rom_.bytes.size() > MEMORY_END - ROM_START - 0x10000) {
        machine.fault("video BIOS ROM '" + rom_.name + "' is too large");
    }
    // No memory or port permissions: libx86emu's own memory and real port I/O stay unused, and
    // every access comes to the callbacks.
    emu_ = x86emu_new(0, 0);
    emu_->_private = this;
    real_mode_cr0_ = emu_->x86.R_CR0;
    x86emu_set_memio_handler(emu_, &Callbacks::memio);
    x86emu_set_intr_handler(emu_, &Callbacks::interrupt);
    lay_out_memory();
}

RomVideoBios::~RomVideoBios() {
    x86emu_done(emu_);
}

void RomVideoBios::lay_out_memory() {
    std::memcpy(memory_ + ROM_START, rom_.bytes.data(), rom_.bytes.size());
    const uint32_t system = uint32_t{SYSTEM_SEGMENT} * 16;
    memory_[system + IRET_OFFSET] = IRET;
    std::memcpy(memory_ + system + POST_STUB, POST_CODE, sizeof POST_CODE);
    std::memcpy(memory_ + system + INT_STUB, INT_CODE, sizeof INT_CODE);
    for (uint32_t vector = 0; vector < 256; ++vector) {
        put16(memory_ + vector * 4, IRET_OFFSET);
        put16(memory_ + vector * 4 + 2, SYSTEM_SEGMENT);
    }
    put16(memory_ + BDA_EQUIPMENT, 0x0021);
    put16(memory_ + BDA_MEMORY_KB, 640);
}

uint8_t* RomVideoBios::byte_at(uint32_t address, bool write) {
    if (address < MEMORY_END) {
        if (address >= WINDOW_START && address < WINDOW_END && card_->window_mapped()) {
            return machine_.physical_view(address, 1);
        }
        if (write && address >= ROM_START && address < read_only_end_) {
            return nullptr;
        }
        return memory_ + address;
    }
    return machine_.physical_view(address, 1); // the linear frame buffer, or nothing
}

uint32_t RomVideoBios::read_memory(uint32_t address, unsigned bytes) {
    uint32_t value = 0;
    const uint64_t end = uint64_t{address} + bytes; // a protected-mode ROM can reach 4 GB
    if (end <= WINDOW_START || (address >= WINDOW_END && end <= MEMORY_END)) {
        // Fixed-size copies: this runs for every byte of every instruction the ROM executes.
        const uint8_t* p = memory_ + address;
        if (bytes == 1) {
            return *p;
        }
        if (bytes == 2) {
            return get16(p);
        }
        return get32(p);
    }
    for (unsigned i = 0; i < bytes; ++i) {
        const uint8_t* p = byte_at(address + i, false);
        value |= uint32_t{p != nullptr ? *p : uint8_t{0xFF}} << (8 * i);
    }
    return value;
}

void RomVideoBios::write_memory(uint32_t address, uint32_t value, unsigned bytes) {
    const uint64_t end = uint64_t{address} + bytes;
    if (end <= WINDOW_START || (address >= WINDOW_END && end <= ROM_START)) {
        uint8_t* p = memory_ + address;
        if (bytes == 1) {
            *p = static_cast<uint8_t>(value);
        } else if (bytes == 2) {
            put16(p, static_cast<uint16_t>(value));
        } else {
            put32(p, value);
        }
        return;
    }
    for (unsigned i = 0; i < bytes; ++i) {
        if (uint8_t* p = byte_at(address + i, true)) {
            *p = static_cast<uint8_t>(value >> (8 * i));
        }
    }
}

void RomVideoBios::run(uint16_t entry, uint16_t halt, int function) {
    x86emu_t* e = emu_;
    e->x86.R_CR0 = real_mode_cr0_; // whatever an earlier call left switched on
    x86emu_set_seg_register(e, e->x86.R_CS_SEL, SYSTEM_SEGMENT);
    x86emu_set_seg_register(e, e->x86.R_SS_SEL, SYSTEM_SEGMENT);
    e->x86.R_EIP = entry;
    e->x86.R_ESP = STACK_TOP;
    e->x86.mode &= ~_MODE_HALTED;
    fault_number_ = -1;
    const uint64_t start = e->x86.R_TSC;
    e->max_instr = start + budget_;
    const unsigned stopped = x86emu_run(e, X86EMU_RUN_MAX_INSTR | X86EMU_RUN_LOOP);
    last_call_instructions_ = e->x86.R_TSC - start;
    if (failure_) {
        std::rethrow_exception(std::exchange(failure_, nullptr));
    }
    const bool returned = stopped == 0 && fault_number_ < 0 && (e->x86.mode & _MODE_HALTED) != 0 &&
                          e->x86.R_CS == SYSTEM_SEGMENT && e->x86.R_IP == halt + 1;
    if (!returned) {
        fail(stopped, function);
    }
}

void RomVideoBios::fail(unsigned stopped, int function) {
    const x86emu_t* e = emu_;
    const std::string rom = "video BIOS ROM '" + rom_.name + "'";
    const std::string during = function < 0
                                   ? "its initialisation"
                                   : "INT 10h AX=" + hex(static_cast<uint32_t>(function), 4) + "h";
    const std::string where = hex(e->x86.R_CS, 4) + ":" + hex(e->x86.R_IP, 4);
    if (fault_number_ >= 0) {
        machine_.fault(rom + " raised CPU exception " +
                       hex(static_cast<uint32_t>(fault_number_), 2) + "h at " +
                       hex(fault_address_ >> 16, 4) + ":" + hex(fault_address_ & 0xFFFF, 4) +
                       " during " + during);
    }
    if ((stopped & X86EMU_RUN_MAX_INSTR) != 0) {
        machine_.fault(rom + " did not return within " + std::to_string(budget_) +
                       " instructions during " + during + " (at " + where + ")");
    }
    if ((stopped & X86EMU_RUN_LOOP) != 0) {
        machine_.fault(rom + " hangs in an endless loop at " + where + " during " + during);
    }
    machine_.fault(rom + " stopped at " + where + " during " + during);
}

void RomVideoBios::power_on_self_test() {
    if (posted_) {
        return;
    }
    x86emu_t* e = emu_;
    e->x86.R_EAX = POST_AX;
    e->x86.R_EBX = e->x86.R_ECX = e->x86.R_EDX = 0;
    e->x86.R_ESI = e->x86.R_EDI = e->x86.R_EBP = 0;
    e->x86.R_EFLG = INITIAL_FLAGS;
    for (sel_t* segment : {e->x86.R_DS_SEL, e->x86.R_ES_SEL, e->x86.R_FS_SEL, e->x86.R_GS_SEL}) {
        x86emu_set_seg_register(e, segment, 0);
    }
    run(POST_STUB, POST_STUB + sizeof POST_CODE - 1, -1);
    post_instructions_ = last_call_instructions_;
    posted_ = true;
    read_only_end_ = rom_end_; // from now on the ROM is read-only, as on the card
    // Some ROMs leave the choice of the first mode to the system BIOS.
    if (memory_[BDA_VIDEO_MODE] != 0x03) {
        CpuRegisters text;
        text.eax = 0x0003;
        interrupt(text);
    }
}

void RomVideoBios::interrupt(CpuRegisters& r) {
    x86emu_t* e = emu_;
    e->x86.R_EAX = r.eax;
    e->x86.R_EBX = r.ebx;
    e->x86.R_ECX = r.ecx;
    e->x86.R_EDX = r.edx;
    e->x86.R_ESI = r.esi;
    e->x86.R_EDI = r.edi;
    e->x86.R_EBP = r.ebp;
    e->x86.R_EFLG = INITIAL_FLAGS | (r.flags & CpuRegisters::CARRY);
    x86emu_set_seg_register(e, e->x86.R_DS_SEL, r.ds);
    x86emu_set_seg_register(e, e->x86.R_ES_SEL, r.es);
    x86emu_set_seg_register(e, e->x86.R_FS_SEL, r.fs);
    x86emu_set_seg_register(e, e->x86.R_GS_SEL, r.gs);
    run(INT_STUB, INT_STUB + sizeof INT_CODE - 1, r.ax());
    r.eax = e->x86.R_EAX;
    r.ebx = e->x86.R_EBX;
    r.ecx = e->x86.R_ECX;
    r.edx = e->x86.R_EDX;
    r.esi = e->x86.R_ESI;
    r.edi = e->x86.R_EDI;
    r.ebp = e->x86.R_EBP;
    r.flags = static_cast<uint16_t>(e->x86.R_FLG);
    r.ds = e->x86.R_DS;
    r.es = e->x86.R_ES;
    r.fs = e->x86.R_FS;
    r.gs = e->x86.R_GS;
}

std::shared_ptr<RomVideoBios> install_rom_video_bios(Machine& machine, RomImage rom,
                                                     uint64_t instruction_budget) {
    auto bios = std::make_shared<RomVideoBios>(machine, std::move(rom), instruction_budget);
    bios->power_on_self_test();
    machine.set_interrupt(0x10, [bios](CpuRegisters& r) { bios->interrupt(r); });
    return bios;
}
