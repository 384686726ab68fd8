#pragma once
#include <memory>

#include "platform/pc.h"

// A fresh emulated PC on the virtual clock, current for the fixture's lifetime.
struct TestPc {
    explicit TestPc(const CardProfile& card = standard_card())
        : machine(make_pc(card, ClockKind::virtual_time)), scope(*machine) {}

    std::unique_ptr<Machine> machine;
    MachineScope scope;
};
