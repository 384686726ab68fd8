#pragma once
#include <vector>

#include "platform/machine.h"

// Sits in front of the DPMI host and remembers every INT 31h: the registers going in and the
// registers and carry coming out.
class DpmiSpy {
  public:
    struct Call {
        CpuRegisters in;
        CpuRegisters out;
    };

    void install(Machine& machine) {
        InterruptService host = machine.interrupt_service(0x31);
        machine.set_interrupt(0x31, [this, host](CpuRegisters& r) {
            const CpuRegisters in = r;
            host(r);
            calls.push_back({in, r});
        });
    }

    // The calls of one function, in order.
    std::vector<Call> of(uint16_t function) const {
        std::vector<Call> found;
        for (const Call& c : calls) {
            if (c.in.ax() == function) {
                found.push_back(c);
            }
        }
        return found;
    }

    // Every function called, in order, leaving out the simulated real-mode interrupts.
    std::vector<uint16_t> functions_besides_real_mode_calls() const {
        std::vector<uint16_t> found;
        for (const Call& c : calls) {
            if (c.in.ax() != 0x0300) {
                found.push_back(c.in.ax());
            }
        }
        return found;
    }

    std::vector<Call> calls;
};
