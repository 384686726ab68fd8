/*
 * Assembles a machine from a card profile and a clock, then installs its services on it in turn.
 */
#include "platform/pc.h"

#include "platform/dos_services.h"
#include "platform/native_video_bios.h"
#include "platform/vga_ports.h"

std::unique_ptr<Machine> make_pc(const CardProfile& card, DpmiHostSettings dpmi) {
    return make_pc(card, std::make_unique<VirtualClock>(), std::move(dpmi));
}

std::unique_ptr<Machine> make_pc(const CardProfile& card, std::unique_ptr<Clock> clock,
                                 DpmiHostSettings dpmi) {
    // The machine takes over the clock, and the caller owns the finished machine. The installers
    // only borrow it.
    auto machine = std::make_unique<Machine>(card, std::move(clock));
    install_native_video_bios(*machine);
    install_vga_ports(*machine);
    install_dos_services(*machine);
    install_dpmi_host(*machine, std::move(dpmi));
    return machine;
}
