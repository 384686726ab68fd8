#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/clock.h"
#include "platform/cpu_registers.h"
#include "platform/descriptor_table.h"
#include "platform/keyboard.h"
#include "platform/program_image.h"
#include "platform/runtime.h"
#include "platform/video_card.h"

// The emulated PC stopped: an access outside what is mapped, or a device that cannot go on.
class MachineFault : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The program ended through the C library's exit with this status.
struct ProgramExit {
    int status;
};

using InterruptService = std::function<void(CpuRegisters&)>;
using PortReader = std::function<uint8_t()>;
using PortWriter = std::function<void(uint8_t)>;

// One PC: conventional memory, the video card, the keyboard, the clock, the interrupt vector
// and I/O port tables. Devices register themselves in those tables; the runtime operations act
// on the current machine.
class Machine {
  public:
    static constexpr uint32_t CONVENTIONAL_BYTES = 1u << 20;
    static constexpr uint32_t WINDOW_A = 0xA0000;
    static constexpr uint32_t WINDOW_END = 0xB0000;
    // Where the program's static data appears in linear memory once loaded.
    static constexpr uint32_t PROGRAM_LINEAR_BASE = 0x10000000;

    Machine(CardProfile card, std::unique_ptr<Clock> clock);
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    VideoCard& card() { return card_; }
    Keyboard& keyboard() { return keyboard_; }
    Clock& clock() { return *clock_; }
    // The one conventional memory every party sees (DOS blocks, BIOS data, ROM area).
    uint8_t* conventional() { return conventional_.data(); }

    // Host view of physical memory, or nullptr when the range is not wholly in one device.
    uint8_t* physical_view(uint32_t address, uint32_t length);
    // Host view of linear memory: the first megabyte and the window map one to one, physical
    // ranges above it only once mapped, the program's storage at PROGRAM_LINEAR_BASE. Faults when
    // the range is not mapped, or (but for a read view) when it is the program's constants.
    uint8_t* linear_view(uint32_t address, uint32_t length);
    const uint8_t* linear_read_view(uint32_t address, uint32_t length);
    // Makes `size` bytes of physical memory from `physical` reachable; returns the linear address,
    // or 0 when there is no such memory.
    uint32_t map_physical(uint32_t physical, uint32_t size);
    bool unmap_linear(uint32_t linear);
    void unmap_all_physical() { mappings_.clear(); }
    // Makes the program's storage reachable at PROGRAM_LINEAR_BASE, each piece at its offset.
    uint32_t map_program_image(ProgramImage image);

    // The local descriptor table the DPMI host manages.
    DescriptorTable& descriptors() { return descriptors_; }
    // Host view of `length` bytes at selector:offset; a selector that is not allocated or an
    // access past its limit stops the PC with a fault, as a protection fault would.
    uint8_t* selector_view(uint16_t selector, uint32_t offset, uint32_t length);
    const uint8_t* selector_read_view(uint16_t selector, uint32_t offset, uint32_t length);

    void set_interrupt(uint8_t number, InterruptService service);
    // The service now on `number`, so a device can chain to it.
    InterruptService interrupt_service(uint8_t number) const { return interrupts_[number]; }
    // Runs the service of `number`; a vector with no service returns at once, as to an IRET.
    void interrupt(uint8_t number, CpuRegisters& registers);

    void set_port_reader(uint16_t port, PortReader reader);
    void set_port_writer(uint16_t port, PortWriter writer);
    PortReader port_reader(uint16_t port) const;
    uint8_t port_in(uint16_t port);
    void port_out(uint16_t port, uint8_t value);

    // The program's segment registers while it runs in protected mode.
    SegmentImage segments{};

    // Called whenever the program polls the PC (ports, DOS status), so the host can deliver
    // its events (keys, window closing) while the show busy-waits.
    std::function<void()> host_poll;

    // A key that is struck as retrace `retrace` begins.
    void strike_key_at_retrace(int64_t retrace, uint16_t code);

    [[noreturn]] void fault(const std::string& what);

  private:
    struct Mapping {
        uint32_t linear;
        uint32_t physical;
        uint32_t size;
        uint32_t given_out; // the linear address the mapping's owner knows it by
    };

    VideoCard card_;
    Keyboard keyboard_;
    std::unique_ptr<Clock> clock_;
    std::vector<uint8_t> conventional_;
    std::vector<Mapping> mappings_;
    bool in_linear_buffer(uint32_t address, uint64_t end) const;
    uint8_t* linear_access(uint32_t address, uint32_t length, bool write);
    uint8_t* program_view(uint32_t offset, uint32_t length, bool write);
    uint32_t resolve(uint16_t selector, uint32_t offset, uint32_t length);

    ProgramImage program_;
    DescriptorTable descriptors_;
    std::array<InterruptService, 256> interrupts_{};
    // A few ports each: a list searched in turn is as quick as a hash table, and smaller.
    std::vector<std::pair<uint16_t, PortReader>> port_readers_;
    std::vector<std::pair<uint16_t, PortWriter>> port_writers_;
    std::vector<std::pair<int64_t, uint16_t>> scheduled_keys_;
};

// The machine the runtime operations act on; a scope makes one current for its lifetime.
Machine& current_machine();
class MachineScope {
  public:
    explicit MachineScope(Machine& machine);
    ~MachineScope();
    MachineScope(const MachineScope&) = delete;
    MachineScope& operator=(const MachineScope&) = delete;

  private:
    Machine* previous_;
};
