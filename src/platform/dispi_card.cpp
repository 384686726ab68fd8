/*
 * Routes port accesses by number to the dispi registers, the VGA registers or the debug text.
 * Dispi and PCI ports are handled at the full access width; anything else is split into bytes at
 * consecutive ports, lowest byte first. The VGA registers are shared with the machine's own port
 * handlers, so both paths see one state.
 */
#include "platform/dispi_card.h"

#include "platform/machine.h"
#include "platform/vga_ports.h"

namespace {
constexpr uint16_t PCI_ADDRESS = 0xCF8;
constexpr uint16_t PCI_DATA_END = 0xCFF;
constexpr uint16_t DEBUG_PORT = 0x402;
constexpr uint16_t INFO_PORT = 0x500;
constexpr size_t DEBUG_LINE_LIMIT = 160;

uint32_t all_ones(unsigned bytes) {
    // Four bytes need their own case, since shifting a 32-bit value by 32 is undefined.
    return bytes >= 4 ? 0xFFFFFFFFu : (1u << (8 * bytes)) - 1;
}
} // namespace

DispiCard::DispiCard(Machine& machine)
    : machine_(machine), dispi_(machine.card()),
      vga_(std::make_shared<VgaRegisters>(machine.card())) {
    connect_vga_ports(machine, vga_);
}

uint32_t DispiCard::port_in(uint16_t port, unsigned bytes) {
    // These two must be matched before the split into bytes: the ports are adjacent, so a word
    // sent to the index port would otherwise spill into the data port.
    switch (port) {
    case DispiRegisters::INDEX_PORT:
        return dispi_.selected();
    case DispiRegisters::DATA_PORT:
        return dispi_.read_data();
    default:
        break;
    }
    if (port >= PCI_ADDRESS && port <= PCI_DATA_END) {
        return all_ones(bytes); // no PCI bus: the ROMs then take the LFB at E0000000h
    }
    uint32_t value = 0;
    for (unsigned i = 0; i < bytes; ++i) {
        value |= uint32_t{port_in8(static_cast<uint16_t>(port + i))} << (8 * i);
    }
    return value;
}

void DispiCard::port_out(uint16_t port, uint32_t value, unsigned bytes) {
    switch (port) {
    case DispiRegisters::INDEX_PORT:
        dispi_.select(static_cast<uint16_t>(value));
        return;
    case DispiRegisters::DATA_PORT:
        dispi_.write_data(static_cast<uint16_t>(value));
        return;
    default:
        break;
    }
    if (port >= PCI_ADDRESS && port <= PCI_DATA_END) {
        return;
    }
    // A word written to an index port sets the index and then the data register after it.
    for (unsigned i = 0; i < bytes; ++i) {
        // For example, the word 0F02h sent to 3C4h puts 02h on 3C4h and then 0Fh on 3C5h.
        port_out8(static_cast<uint16_t>(port + i), static_cast<uint8_t>(value >> (8 * i)));
    }
}

uint8_t DispiCard::port_in8(uint16_t port) {
    if (port == VgaRegisters::INPUT_STATUS_1 || port == VgaRegisters::INPUT_STATUS_1_MONO) {
        return vga_->peek_input_status(machine_.clock());
    }
    if (VgaRegisters::serves(port)) {
        return vga_->in(port);
    }
    // Counted per byte, so an unserved word access adds two.
    ++unserved_port_accesses_;
    return 0xFF;
}

void DispiCard::port_out8(uint16_t port, uint8_t value) {
    if (VgaRegisters::serves(port)) {
        vga_->out(port, value);
        return;
    }
    if (port == DEBUG_PORT || port == INFO_PORT) {
        debug_output(value);
        return;
    }
    if (port == VgaRegisters::INPUT_STATUS_1 || port == VgaRegisters::INPUT_STATUS_1_MONO) {
        return; // feature control: nothing to do
    }
    ++unserved_port_accesses_;
}

void DispiCard::debug_output(uint8_t character) {
    if (character == '\n') {
        // Swapped, not moved: both strings keep their room, so a call allocates nothing.
        debug_line_.swap(debug_pending_);
        debug_pending_.clear();
        return;
    }
    // Characters past the limit and unprintable ones, carriage returns included, are dropped. The
    // text becomes visible through `debug_line` only when a newline arrives.
    if (debug_pending_.size() < DEBUG_LINE_LIMIT && character >= 0x20 && character < 0x7F) {
        debug_pending_.push_back(static_cast<char>(character));
    }
}
