#pragma once
#include <functional>
#include <vector>

#include "platform/machine.h"

// Chains onto the service of one interrupt and records the registers of every call.
class InterruptLog {
  public:
    InterruptLog(Machine& machine, uint8_t number) {
        machine.set_interrupt(number,
                              [this, next = machine.interrupt_service(number)](CpuRegisters& r) {
                                  calls.push_back(r);
                                  if (next) {
                                      next(r);
                                  }
                              });
    }
    std::vector<CpuRegisters> calls;
};
