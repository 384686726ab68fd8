#pragma once
#include <cstdint>
#include <vector>

class Machine;

// Conventional memory the host hands out as DOS memory blocks: above the interrupt vectors,
// the BIOS data and the host's own real-mode stack, below the display memory at A0000h.
constexpr uint16_t DOS_ARENA_FIRST_SEGMENT = 0x1000;
constexpr uint16_t DOS_ARENA_END_SEGMENT = 0xA000;

// DPMI 1.0 error codes (AX after a call that set the carry flag).
constexpr uint16_t DPMI_UNSUPPORTED_FUNCTION = 0x8001;
constexpr uint16_t DPMI_RESOURCE_UNAVAILABLE = 0x8010;
constexpr uint16_t DPMI_DESCRIPTOR_UNAVAILABLE = 0x8011;
constexpr uint16_t DPMI_INVALID_VALUE = 0x8021;
constexpr uint16_t DPMI_INVALID_SELECTOR = 0x8022;
constexpr uint16_t DPMI_INVALID_LINEAR_ADDRESS = 0x8025;
constexpr uint16_t DOS_INSUFFICIENT_MEMORY = 0x0008;
constexpr uint16_t DOS_INCORRECT_SEGMENT = 0x0009;

struct DpmiHostSettings {
    // Functions (AX values) that the host refuses, to see how the program copes.
    std::vector<uint16_t> failing_functions;
};

// A DPMI 0.9 host behind interrupt 31h: the local descriptor table (0000h-0009h), DOS memory
// blocks from conventional memory (0100h, 0101h), simulated real-mode interrupts (0300h),
// version and free memory (0400h, 0500h) and physical address mapping (0800h, 0801h). Every
// other function is refused as unsupported. Installing it starts the host afresh (no
// descriptors, nothing mapped) and loads the program: its static data gets a linear range and
// code and data selectors, which become the program's segments.
void install_dpmi_host(Machine& machine, DpmiHostSettings settings = {});
