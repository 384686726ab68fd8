/*
 * Turns both ways the show can end, returning or throwing ProgramExit, into one status.
 */
#include "host/core/run_show.h"

#include "driver/show.h"
#include "driver/start_up_state.h"
#include "platform/machine.h"

int run_show() {
    try {
        restore_start_up_state();
        // The mask turns -1 into 255.
        return show::main() & 0xFF;
    } catch (const ProgramExit& exit) {
        return exit.status & 0xFF;
    }
}
