#pragma once
#include <cstdint>
#include <vector>

#include "platform/machine.h"

// One mode as the fake BIOS describes it through function 4F01h.
struct FakeMode {
    uint16_t number = 0;
    int width = 320;
    int height = 200;
    int bits_per_pixel = 32;
    uint16_t attributes = 0x009B; // supported, colour, graphics, linear buffer
    int16_t granularity_kb = 64;
    uint32_t linear_buffer = 0xE0000000;
    bool query_fails = false; // 4F01h fails, though it still fills the block
};

// A video BIOS for tests, answering interrupt 10h from a list of modes, and remembering every
// call as it came in.
class FakeVideoBios {
  public:
    bool vbe_present = true;
    bool writes_signature = true;
    uint16_t vbe_version = 0x0200;
    std::vector<FakeMode> modes;
    uint16_t set_mode_answer = 0x004F;
    uint16_t scan_line_set_answer = 0x004F;
    uint16_t scan_line_bytes = 1280; // BX of the read-back
    uint16_t dac_set_answer = 0x004F;
    uint8_t dac_width_after_set = 8;
    uint8_t dac_width_reported = 8;

    std::vector<CpuRegisters> calls;
    char signature_given[5] = {}; // the first bytes of the block 4F00h was handed

    void install(Machine& machine);
    // The calls with this AX, in order.
    std::vector<CpuRegisters> calls_of(uint16_t ax) const;

  private:
    void answer(Machine& machine, CpuRegisters& r);
};
