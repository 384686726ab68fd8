#pragma once

class Machine;

// The VGA registers the card answers on I/O ports: input status 1 (3DAh) and the DAC ports.
void install_vga_ports(Machine& machine);
