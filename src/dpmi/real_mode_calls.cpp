/*
 * Lets protected-mode code call real-mode procedures, and real-mode code call back into protected
 * mode. Register structures are passed to the host by address and must lie in the data segment.
 * Real-mode addresses are cut to 16-bit offsets, while protected-mode ones keep 32 bits.
 */
#include "dpmi/dpmi.h"
#include "dpmi/dpmi_call.h"

namespace {
// CS:IP in `regs` must name the procedure to call, and the host writes the resulting registers
// back into the same structure. BX stays 0, so no special flags are requested.
int call_procedure(uint32_t function, RealModeRegisters* regs, int stack_words) {
    RegisterImage image{};
    image.eax = function;
    image.ecx = low_half(static_cast<uint32_t>(stack_words));
    image.edi = near_offset(regs);
    return dpmi_call_with_data_segment(&image);
}
} // namespace

int dpmi_call_real_mode_procedure_far(RealModeRegisters* regs, int stack_words) {
    return call_procedure(0x0301, regs, stack_words);
}

int dpmi_call_real_mode_procedure_iret(RealModeRegisters* regs, int stack_words) {
    // For procedures that end in IRET: the host also pushes flags, which a far return would leave
    // on the stack.
    return call_procedure(0x0302, regs, stack_words);
}

// DS:ESI names the protected-mode procedure, ES:EDI the structure the callback fills.
int dpmi_allocate_real_mode_callback(const DpmiFarAddress* procedure, RealModeRegisters* regs,
                                     DpmiFarAddress* callback) {
    RegisterImage image{};
    image.eax = 0x0303;
    image.esi = procedure->offset;
    image.edi = near_offset(regs);
    SegmentImage segments;
    read_segment_registers(&segments);
    // ES must take the data segment before DS is replaced by the procedure's selector, or the host
    // would look for `regs` in the wrong segment. The shared call helper cannot be used, as it
    // leaves DS alone.
    segments.es = segments.ds;
    segments.ds = static_cast<uint16_t>(procedure->selector);
    // The host keeps the address of `regs` and fills it on later callbacks, so the structure must
    // live until the callback is freed.
    interrupt_call_segments(DPMI_INTERRUPT, &image, &image, &segments);
    callback->selector = low_half(image.ecx);
    callback->offset = low_half(image.edx);
    return dpmi_status(image);
}

int dpmi_free_real_mode_callback(const DpmiFarAddress* callback) {
    RegisterImage image{};
    image.eax = 0x0304;
    image.ecx = low_half(callback->selector);
    image.edx = low_half(callback->offset);
    return dpmi_call(&image);
}

int dpmi_get_state_save_restore_addresses(int* buffer_bytes, DpmiFarAddress* real_mode,
                                          DpmiFarAddress* protected_mode) {
    RegisterImage image{};
    image.eax = 0x0305;
    // AX is the size of the buffer the save routines need; 0 means that no state has to be saved.
    const int status = dpmi_call(&image);
    *buffer_bytes = static_cast<int>(low_half(image.eax));
    real_mode->selector = low_half(image.ebx);
    real_mode->offset = low_half(image.ecx);
    protected_mode->selector = low_half(image.esi);
    // The protected-mode offset uses all of EDI, unlike the 16-bit real-mode one in CX.
    protected_mode->offset = image.edi;
    return status;
}

int dpmi_get_raw_mode_switch_addresses(DpmiFarAddress* real_to_protected,
                                       DpmiFarAddress* protected_to_real) {
    RegisterImage image{};
    image.eax = 0x0306;
    // Both addresses are targets for a far jump, not a call: BX:CX is entered from real mode and
    // SI:EDI from protected mode.
    const int status = dpmi_call(&image);
    real_to_protected->selector = low_half(image.ebx);
    real_to_protected->offset = low_half(image.ecx);
    protected_to_real->selector = low_half(image.esi);
    protected_to_real->offset = image.edi;
    return status;
}
