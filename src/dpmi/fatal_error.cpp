/*
 * Switches video modes through INT 10h, and ends the program with a message printed after the
 * switch, since setting a mode clears the screen.
 */
#include "dpmi/fatal_error.h"

#include <cstdio>

#include "dpmi/real_mode.h"
#include "platform/runtime.h"

void set_text_mode(int mode) {
    RealModeRegisters regs{};
    // Mode numbers below 100h leave AH at 0, the BIOS set-mode function.
    regs.eax = static_cast<uint32_t>(mode);
    real_mode_interrupt(0x10, &regs);
}

void fatal_error(const char* message, int code) {
    set_text_mode(3);
    std::fprintf(stderr, "%s code %d\n", message, code);
    program_exit(-1);
}
