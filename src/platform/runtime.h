#pragma once
#include <cstdint>

// What the DOS extender's runtime offers the program: software interrupts with register images,
// port input, and a checked view of linear memory. The show reaches the PC only through these.

struct RegisterImage {
    uint32_t eax;
    uint32_t ebx;
    uint32_t ecx;
    uint32_t edx;
    uint32_t esi;
    uint32_t edi;
    uint32_t carry; // 0 when the interrupt returned with carry clear, all ones when set
};

struct SegmentImage {
    uint16_t es;
    uint16_t cs;
    uint16_t ss;
    uint16_t ds;
    uint16_t fs;
    uint16_t gs;
};

// Issues software interrupt `number` with the current DS and ES; `out` may be `in`. Returns EAX.
uint32_t interrupt_call(int number, const RegisterImage* in, RegisterImage* out);
// The same with DS and ES loaded from `segments`, which receives the DS and ES left behind.
uint32_t interrupt_call_segments(int number, const RegisterImage* in, RegisterImage* out,
                                 SegmentImage* segments);
void read_segment_registers(SegmentImage* segments);

uint8_t inportb(uint16_t port);

// Host view of `length` bytes of linear memory from `address`; the range must be mapped, or the
// emulated PC stops with a fault. The view is valid until the next interrupt or port access.
uint8_t* linear_memory(uint32_t address, uint32_t length);

// Host view of `length` bytes from selector:offset, checked against the segment's limit as
// far_copy() checks it; valid until the next interrupt or port access.
uint8_t* far_memory(uint16_t selector, uint32_t offset, uint32_t length);

// The offset of a static object in the program's own data segment (DS, also ES and SS), which
// is what a near pointer is on the target. The segment holds only the objects the program
// registers with PROGRAM_STORAGE: any other object stops the PC with a fault.
uint32_t near_offset(const void* object);

// Copies `length` bytes from source selector:offset to destination selector:offset; both ranges
// are checked against their segments' limits.
void far_copy(uint16_t source_selector, uint32_t source_offset, uint16_t destination_selector,
              uint32_t destination_offset, uint32_t length);

// Ends the program with `status` after its exit handlers have run (the C library's exit).
[[noreturn]] void program_exit(int status);
