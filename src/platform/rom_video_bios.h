#pragma once
#include <cstdint>
#include <exception>
#include <memory>
#include <string>

#include "platform/cpu_registers.h"
#include "platform/video_bios_rom.h"

class DispiCard;
class Machine;
struct x86emu_s;

// A real video BIOS: the ROM image at C0000h of the machine's conventional memory, executed by
// an x86 emulator whose every memory and port access goes to the machine (conventional memory,
// the card's window and linear frame buffer, the dispi card's ports). Nothing reaches the host's
// real ports. Each call runs under an instruction budget; a ROM that faults, loops or overruns
// it stops the machine with a MachineFault. An exception from the machine during a call (a
// scan-out that fails) stops the ROM and reaches the caller once the emulator has returned.
class RomVideoBios {
  public:
    // Far more than any call of either ROM needs (POST is under 300,000 instructions), and still
    // well under a second.
    static constexpr uint64_t DEFAULT_INSTRUCTION_BUDGET = 20'000'000;

    // Where the BIOS's own code and stack live: the system BIOS segment, which no one else uses.
    static constexpr uint16_t SYSTEM_SEGMENT = 0xF000;
    static constexpr uint16_t ROM_SEGMENT = 0xC000;

    RomVideoBios(Machine& machine, RomImage rom,
                 uint64_t instruction_budget = DEFAULT_INSTRUCTION_BUDGET);
    ~RomVideoBios();
    RomVideoBios(const RomVideoBios&) = delete;
    RomVideoBios& operator=(const RomVideoBios&) = delete;

    // The ROM's initialisation (once), then text mode 3 if the ROM did not set a mode itself.
    void power_on_self_test();
    // Interrupt 10h with real-mode segment values in `registers`.
    void interrupt(CpuRegisters& registers);

    uint64_t last_call_instructions() const { return last_call_instructions_; }
    uint64_t post_instructions() const { return post_instructions_; }
    DispiCard& card() { return *card_; }
    const std::string& name() const { return rom_.name; }

  private:
    struct Callbacks;

    void lay_out_memory();
    // Runs from the stub at `entry` until its HLT at `halt`; `function` is AX, or -1 for POST.
    void run(uint16_t entry, uint16_t halt, int function);
    [[noreturn]] void fail(unsigned stopped, int function);
    uint32_t read_memory(uint32_t address, unsigned bytes);
    void write_memory(uint32_t address, uint32_t value, unsigned bytes);
    uint8_t* byte_at(uint32_t address, bool write);

    Machine& machine_;
    RomImage rom_;
    std::shared_ptr<DispiCard> card_;
    uint8_t* memory_;
    uint32_t rom_end_;
    uint32_t read_only_end_; // the ROM area is writable only while the ROM initialises
    uint64_t budget_;
    x86emu_s* emu_ = nullptr;
    uint32_t real_mode_cr0_ = 0;
    std::exception_ptr failure_; // thrown by the machine during a call, until it has returned
    int fault_number_ = -1;
    uint32_t fault_address_ = 0;
    uint64_t last_call_instructions_ = 0;
    uint64_t post_instructions_ = 0;
    bool posted_ = false;
};

// Puts a ROM BIOS on interrupt 10h of `machine` in place of the native one, POSTs it and returns
// it (the machine keeps it alive). Throws MachineFault when the ROM fails to initialise.
std::shared_ptr<RomVideoBios>
install_rom_video_bios(Machine& machine, RomImage rom,
                       uint64_t instruction_budget = RomVideoBios::DEFAULT_INSTRUCTION_BUDGET);
