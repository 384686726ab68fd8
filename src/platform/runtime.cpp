/*
 * Carries the program's interrupts, port reads and memory accesses to the current machine, which
 * is looked up on each call rather than remembered. An interrupt copies the caller's register
 * image into a CpuRegisters, lets the machine act on it, and copies the result back. The memory
 * views and their range checks come from the machine.
 */
#include "platform/runtime.h"

#include <cstdio>
#include <cstring>

#include "platform/machine.h"
#include "platform/program_image.h"

namespace {
CpuRegisters load(const RegisterImage& in, uint16_t ds, uint16_t es) {
    CpuRegisters r;
    r.eax = in.eax;
    r.ebx = in.ebx;
    r.ecx = in.ecx;
    r.edx = in.edx;
    r.esi = in.esi;
    r.edi = in.edi;
    r.ds = ds;
    r.es = es;
    return r;
}

void store(const CpuRegisters& r, RegisterImage& out) {
    out.eax = r.eax;
    out.ebx = r.ebx;
    out.ecx = r.ecx;
    out.edx = r.edx;
    out.esi = r.esi;
    out.edi = r.edi;
    out.carry = r.carry() ? 0xFFFFFFFFu : 0u;
}
} // namespace

// All of `in` is copied before `out` is written, which is why the two may be one object. The DS
// and ES the handler leaves in `r` are dropped.
uint32_t interrupt_call(int number, const RegisterImage* in, RegisterImage* out) {
    Machine& machine = current_machine();
    CpuRegisters r = load(*in, machine.segments.ds, machine.segments.es);
    machine.interrupt(static_cast<uint8_t>(number), r);
    store(r, *out);
    return out->eax;
}

uint32_t interrupt_call_segments(int number, const RegisterImage* in, RegisterImage* out,
                                 SegmentImage* segments) {
    Machine& machine = current_machine();
    CpuRegisters r = load(*in, segments->ds, segments->es);
    machine.interrupt(static_cast<uint8_t>(number), r);
    // Only DS and ES travel, in both directions; the other four fields of `segments` stay as the
    // caller set them.
    segments->ds = r.ds;
    segments->es = r.es;
    store(r, *out);
    return out->eax;
}

void read_segment_registers(SegmentImage* segments) {
    *segments = current_machine().segments;
}

uint8_t inportb(uint16_t port) {
    return current_machine().port_in(port);
}

uint8_t* linear_memory(uint32_t address, uint32_t length) {
    return current_machine().linear_view(address, length);
}

uint8_t* far_memory(uint16_t selector, uint32_t offset, uint32_t length) {
    return current_machine().selector_view(selector, offset, length);
}

uint32_t near_offset(const void* object) {
    return program_image_offset(object, 0);
}

void far_copy(uint16_t source_selector, uint32_t source_offset, uint16_t destination_selector,
              uint32_t destination_offset, uint32_t length) {
    Machine& machine = current_machine();
    const uint8_t* source = machine.selector_read_view(source_selector, source_offset, length);
    uint8_t* destination = machine.selector_view(destination_selector, destination_offset, length);
    // Both views are requested before this test, so a zero length still passes through the
    // machine's lookup. memmove lets the two ranges overlap.
    if (length > 0) {
        std::memmove(destination, source, length);
    }
}

void program_exit(int status) {
    // Buffered output is flushed first, since the throw itself writes nothing out; the exception
    // carries the status to its catcher.
    std::fflush(nullptr);
    throw ProgramExit{status};
}
