#pragma once
#include <memory>

#include "platform/pc.h"
#include "support/display_layer_state.h"

// A fresh emulated PC on the virtual clock, current for the fixture's lifetime, with the
// program freshly loaded: the display layer remembers nothing of an earlier PC.
struct TestPc {
    explicit TestPc(const CardProfile& card = standard_card())
        : machine(make_pc(card, ClockKind::virtual_time)), scope(*machine) {
        reset_display_layer_state();
    }

    std::unique_ptr<Machine> machine;
    MachineScope scope;
};
