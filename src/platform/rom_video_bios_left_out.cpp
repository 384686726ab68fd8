#include "platform/machine.h"
#include "platform/rom_video_bios.h"

// Built without libx86emu: the host refuses a ROM before it makes a machine, so this is the
// answer only to a caller that did not ask first.
std::shared_ptr<RomVideoBios> install_rom_video_bios(Machine&, RomImage rom, uint64_t) {
    throw MachineFault("this build runs no ROM video BIOS (" + rom.name + ")");
}
