#include "dpmi/real_mode.h"

#include <cstring>

#include "platform/program_storage.h"
#include "platform/runtime.h"

namespace {
constexpr int DPMI = 0x31;
constexpr uint32_t SIMULATE_REAL_MODE_INTERRUPT = 0x0300;

// The host reads the structure through ES:EDI, so it lives in the data segment, not on the
// stack; one call at a time uses it.
RealModeRegisters call_structure;
PROGRAM_STORAGE(call_structure);
} // namespace

uint32_t real_mode_interrupt(int interrupt, RealModeRegisters* regs) {
    std::memset(&call_structure, 0, sizeof call_structure);
    call_structure.edi = regs->edi;
    call_structure.esi = regs->esi;
    call_structure.ebp = regs->ebp;
    call_structure.ebx = regs->ebx;
    call_structure.edx = regs->edx;
    call_structure.ecx = regs->ecx;
    call_structure.eax = regs->eax;
    call_structure.es = regs->es;
    call_structure.ds = regs->ds;

    SegmentImage segments;
    read_segment_registers(&segments);
    RegisterImage image{};
    image.eax = SIMULATE_REAL_MODE_INTERRUPT;
    image.ebx = static_cast<uint32_t>(interrupt) & 0xFF; // BH 0: no controller or A20 reset
    image.ecx = 0;                                       // no stack words to copy
    image.edi = near_offset(&call_structure);
    interrupt_call_segments(DPMI, &image, &image, &segments);

    regs->edi = call_structure.edi;
    regs->esi = call_structure.esi;
    regs->ebp = call_structure.ebp;
    regs->ebx = call_structure.ebx;
    regs->edx = call_structure.edx;
    regs->ecx = call_structure.ecx;
    regs->eax = call_structure.eax;
    regs->es = call_structure.es;
    regs->ds = call_structure.ds;
    regs->flags = call_structure.flags;
    return call_structure.flags;
}
