#pragma once

class Machine;

// The DOS services a protected-mode program reaches through interrupt 21h (the extender passes
// them on), and the multiplex interrupt 2Fh.
void install_dos_services(Machine& machine);
