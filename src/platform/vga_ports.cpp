/*
 * Binds port numbers to one shared VgaRegisters through callbacks; each callback holds a
 * shared_ptr, so the device lives as long as the machine keeps them.
 */
#include "platform/vga_ports.h"

#include "platform/machine.h"
#include "platform/vga_registers.h"

void connect_vga_ports(Machine& machine, const std::shared_ptr<VgaRegisters>& vga) {
    machine.set_port_reader(VgaRegisters::INPUT_STATUS_1,
                            [vga, &machine] { return vga->read_input_status(machine.clock()); });
    // The range includes 3DAh, but serves() refuses it, so the status reader set above stays.
    for (uint16_t port = 0x3B0; port <= 0x3DF; ++port) {
        if (VgaRegisters::serves(port)) {
            machine.set_port_reader(port, [vga, port] { return vga->in(port); });
            machine.set_port_writer(port, [vga, port](uint8_t v) { vga->out(port, v); });
        }
    }
}

void install_vga_ports(Machine& machine) {
    connect_vga_ports(machine, std::make_shared<VgaRegisters>(machine.card()));
}
