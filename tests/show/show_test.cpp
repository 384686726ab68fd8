/*
 * Builds the emulated PC for a test and makes it the current one.
 */
#include "show/show_test.h"

Machine& ShowTest::use(std::unique_ptr<Machine> machine) {
    // The scope refers to the old machine, so it must end before that machine is destroyed.
    scope_.reset();
    machine_ = std::move(machine);
    scope_.emplace(*machine_);
    return *machine_;
}

Machine& ShowTest::use_pc(const CardProfile& card, DpmiHostSettings dpmi) {
    return use(make_pc(card, std::move(dpmi)));
}

Machine& ShowTest::use_bare_machine(const CardProfile& card, DpmiHostSettings dpmi) {
    auto machine = std::make_unique<Machine>(card, std::make_unique<VirtualClock>());
    install_dpmi_host(*machine, std::move(dpmi));
    return use(std::move(machine));
}
