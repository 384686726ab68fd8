#include "platform/vga_ports.h"

#include <memory>

#include "platform/machine.h"

namespace {
// The DAC's port interface: an index register and a three-step colour component counter.
struct DacPorts {
    int read_index = 0;
    int write_index = 0;
    int component = 0;
    int read_component = 0;
};
} // namespace

void install_vga_ports(Machine& machine) {
    VideoCard& card = machine.card();
    machine.set_port_reader(0x3DA,
                            [&machine, &card] { return card.read_input_status(machine.clock()); });

    auto dac = std::make_shared<DacPorts>();
    machine.set_port_writer(0x3C7, [dac](uint8_t v) {
        dac->read_index = v;
        dac->read_component = 0;
    });
    machine.set_port_writer(0x3C8, [dac](uint8_t v) {
        dac->write_index = v;
        dac->component = 0;
    });
    machine.set_port_reader(0x3C8, [dac] { return static_cast<uint8_t>(dac->write_index); });
    machine.set_port_writer(0x3C9, [dac, &card](uint8_t v) {
        const int mask = card.dac_width_bits >= 8 ? 0xFF : 0x3F;
        card.dac[dac->write_index * 3 + dac->component] = static_cast<uint8_t>(v & mask);
        if (++dac->component == 3) {
            dac->component = 0;
            dac->write_index = (dac->write_index + 1) & 0xFF;
        }
    });
    machine.set_port_reader(0x3C9, [dac, &card] {
        const uint8_t v = card.dac[dac->read_index * 3 + dac->read_component];
        if (++dac->read_component == 3) {
            dac->read_component = 0;
            dac->read_index = (dac->read_index + 1) & 0xFF;
        }
        return v;
    });
}
