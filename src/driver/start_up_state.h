#pragma once

// Puts every global of the show back to the value it has when the program is loaded: the tables,
// the frame buffer, the particle pools and the scenes' shared values, the random sequence at its
// seed, and every record of the display and DPMI layers. The program start-up calls it before
// the show's entry procedure, so that a second run in one process plays exactly the first run's
// frames; tests call it to start from a freshly loaded program.
void restore_start_up_state();
