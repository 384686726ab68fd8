/*
 * Installs two interrupt handlers that answer in the caller's own registers. Interrupt 21h runs
 * the host's poll before it looks at AH, so a key delivered by that poll already shows in the
 * status.
 */
#include "platform/dos_services.h"

#include "platform/machine.h"

void install_dos_services(Machine& machine) {
    machine.set_interrupt(0x21, [&machine](CpuRegisters& r) {
        if (machine.host_poll) {
            machine.host_poll();
        }
        switch (r.ah()) {
        case 0x0B: // standard input status; the key stays in the buffer
            r.set_al(machine.keyboard().waiting() ? 0xFF : 0x00);
            break;
        case 0x4C:
            program_exit(r.al());
        default:
            break;
        }
    });
    machine.set_interrupt(0x2F, [](CpuRegisters& r) {
        if (r.ax() == 0x1680) {
            r.set_al(0x00); // time slice released
        }
    });
}
