#pragma once

// Runs the show on the current machine (a MachineScope) as a freshly loaded program, whatever
// ran on it before; its exits through the C library end here too. Returns the exit status as
// DOS keeps it: its low byte.
int run_show();
