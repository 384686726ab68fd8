#pragma once
#include <cstdint>
#include <memory>

#include "platform/card_profile.h"
#include "platform/dpmi_host.h"
#include "platform/machine.h"

// A whole PC as the program expects it: the card with its native video BIOS, the VGA ports, DOS
// and the DPMI host with the program loaded, on the virtual clock. Other BIOSes plug into the
// returned machine.
std::unique_ptr<Machine> make_pc(const CardProfile& card, DpmiHostSettings dpmi = {});
// The same with a clock of the caller's own: the wall clock, a display's refresh.
std::unique_ptr<Machine> make_pc(const CardProfile& card, std::unique_ptr<Clock> clock,
                                 DpmiHostSettings dpmi = {});
