#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "driver/start_up_state.h"
#include "platform/machine.h"
#include "platform/pc.h"

// A test of show code on an emulated PC of its own, with the show's globals as at program start
// around it.
class ShowTest : public ::testing::Test {
  protected:
    void SetUp() override { restore_start_up_state(); }
    void TearDown() override {
        scope_.reset();
        restore_start_up_state();
    }

    // A PC with the native video BIOS, DOS and the DPMI host, made current.
    Machine& use_pc(const CardProfile& card, DpmiHostSettings dpmi = {});
    // A PC with only the DPMI host (and no BIOS), for tests that install their own services.
    Machine& use_bare_machine(const CardProfile& card, DpmiHostSettings dpmi = {});

    Machine& machine() { return *machine_; }

  private:
    Machine& use(std::unique_ptr<Machine> machine);

    std::unique_ptr<Machine> machine_;
    std::optional<MachineScope> scope_;
};

// The end of a call that exits the program: the status and what it wrote on standard error.
struct ProgramEnd {
    bool exited = false;
    int status = 0;
    std::string standard_error;
};

template <typename Call> ProgramEnd run_until_exit(Call call) {
    ProgramEnd end;
    testing::internal::CaptureStderr();
    try {
        call();
    } catch (const ProgramExit& exit) {
        end.exited = true;
        end.status = exit.status;
    }
    end.standard_error = testing::internal::GetCapturedStderr();
    return end;
}
