#pragma once

class Machine;

// A video BIOS written for the emulated card: interrupt 10h answered from the card's state and
// its profile (standard mode set, DAC services, VBE 2.0 functions 4F00h to 4F08h).
void install_native_video_bios(Machine& machine);
