#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "platform/dispi_registers.h"
#include "platform/vga_registers.h"

class Machine;

// The hardware a real video BIOS ROM drives: the dispi VBE interface and the VGA registers over
// the machine's VideoCard. It answers every port the ROM touches (the ROM never reaches a real
// port), with the widths the ROM uses.
class DispiCard {
  public:
    // Connects the program's VGA ports to the same registers the ROM programs.
    explicit DispiCard(Machine& machine);

    uint32_t port_in(uint16_t port, unsigned bytes);
    void port_out(uint16_t port, uint32_t value, unsigned bytes);

    // Window A shows display memory only while a dispi mode is on; in the VGA modes the range is
    // ordinary memory (the BIOS loads its font through it).
    bool window_mapped() const { return dispi_.enabled(); }

    // The latest line of the ROM's debug output (ports 402h and 500h), for diagnostics.
    const std::string& debug_line() const { return debug_line_; }
    uint64_t unserved_port_accesses() const { return unserved_port_accesses_; }

  private:
    uint8_t port_in8(uint16_t port);
    void port_out8(uint16_t port, uint8_t value);
    void debug_output(uint8_t character);

    Machine& machine_;
    DispiRegisters dispi_;
    std::shared_ptr<VgaRegisters> vga_;
    std::string debug_line_;
    std::string debug_pending_;
    uint64_t unserved_port_accesses_ = 0;
};
