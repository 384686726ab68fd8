#pragma once
#include <memory>

#include "driver/start_up_state.h"
#include "platform/pc.h"

// A fresh emulated PC on the virtual clock, current for the fixture's lifetime, with the
// program freshly loaded: the show remembers nothing of an earlier PC or run.
struct TestPc {
    explicit TestPc(const CardProfile& card = standard_card())
        : machine(make_pc(card)), scope(*machine) {
        restore_start_up_state();
    }

    std::unique_ptr<Machine> machine;
    MachineScope scope;
};
