#pragma once
#include <memory>

class Machine;
class VgaRegisters;

// The VGA ports the program reaches (input status 1, the DAC, the other VGA registers), all
// answered by `vga`; a ROM BIOS connects its own, which its port callbacks share.
void connect_vga_ports(Machine& machine, const std::shared_ptr<VgaRegisters>& vga);

// The native BIOS's card: a VGA device of its own on those ports.
void install_vga_ports(Machine& machine);
