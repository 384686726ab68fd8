// A ROM that misbehaves must stop the emulated PC with one clear line, never hang it or reach
// the host's ports. The ROMs here are a few hand-assembled bytes.
#include <gtest/gtest.h>

#include <vector>

#include "platform/dispi_card.h"
#include "platform/machine.h"
#include "platform/pc.h"
#include "platform/rom_video_bios.h"

namespace {
constexpr uint64_t SMALL_BUDGET = 100'000;

// Initialisation hooks INT 10h at C000:0020 and reports text mode. The handler touches ports
// no card has (80h, 60h, 64h), then by AH: 1 executes an undefined opcode, 2 spins forever,
// 3 jumps to itself, 4 goes to protected mode (below), anything else returns.
std::vector<uint8_t> misbehaving_rom() {
    std::vector<uint8_t> rom(512, 0x90);
    const uint8_t header[] = {
        0x55, 0xAA, 0x01,                   // signature, one 512-byte block
        0x31, 0xC0,                         // xor ax,ax
        0x8E, 0xD8,                         // mov ds,ax
        0xC7, 0x06, 0x40, 0x00, 0x20, 0x00, // mov word [40h],0020h
        0xC7, 0x06, 0x42, 0x00, 0x00, 0xC0, // mov word [42h],C000h
        0xC6, 0x06, 0x49, 0x04, 0x03,       // mov byte [449h],3
        0xCB,                               // retf
    };
    const uint8_t handler[] = {
        0xBA, 0x80, 0x00, // 20: mov dx,80h
        0xEE,             // 23: out dx,al
        0xE6, 0x60,       // 24: out 60h,al
        0xE4, 0x64,       // 26: in al,64h
        0xEC,             // 28: in al,dx
        0x80, 0xFC, 0x01, // 29: cmp ah,1
        0x74, 0x10,       // 2C: je 3Eh
        0x80, 0xFC, 0x02, // 2E: cmp ah,2
        0x74, 0x0D,       // 31: je 40h
        0x80, 0xFC, 0x03, // 33: cmp ah,3
        0x74, 0x0B,       // 36: je 43h
        0x80, 0xFC, 0x04, // 38: cmp ah,4
        0x74, 0x43,       // 3B: je 80h
        0xCF,             // 3D: iret
        0x0F, 0x0B,       // 3E: ud2
        0x40,             // 40: inc ax
        0xEB, 0xFD,       // 41: jmp 40h
        0xEB, 0xFE,       // 43: jmp 43h
    };
    // AH 4: protected mode with a flat 4 GB data segment, then a read and a write of the last
    // bytes of the address space.
    const uint8_t flat[] = {
        0xFA,                               // 80: cli
        0x2E, 0x0F, 0x01, 0x16, 0xC0, 0x00, // 81: lgdt cs:[00C0h]
        0x0F, 0x20, 0xC0,                   // 87: mov eax,cr0
        0x0C, 0x01,                         // 8A: or al,1
        0x0F, 0x22, 0xC0,                   // 8C: mov cr0,eax
        0xB8, 0x08, 0x00,                   // 8F: mov ax,8
        0x8E, 0xD8,                         // 92: mov ds,ax
        0x66, 0xB8, 0xFD, 0xFF, 0xFF, 0xFF, // 94: mov eax,FFFFFFFDh
        0x67, 0x66, 0x8B, 0x00,             // 9A: mov eax,[eax]
        0x66, 0xBB, 0xFD, 0xFF, 0xFF, 0xFF, // 9E: mov ebx,FFFFFFFDh
        0x67, 0x66, 0x89, 0x03,             // A4: mov [ebx],eax
        0xCF,                               // A8: iret
    };
    const uint8_t gdt[] = {
        0x0F, 0x00, 0xC8, 0x00, 0x0C, 0x00, 0x00, 0x00, // C0: limit 15, base C00C8h
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, // C8: null descriptor
        0xFF, 0xFF, 0x00, 0x00, 0x00, 0x92, 0xCF, 0x00, // D0: flat writable data
    };
    std::copy(std::begin(flat), std::end(flat), rom.begin() + 0x80);
    std::copy(std::begin(gdt), std::end(gdt), rom.begin() + 0xC0);
    std::copy(std::begin(header), std::end(header), rom.begin());
    std::copy(std::begin(handler), std::end(handler), rom.begin() + 0x20);
    return rom;
}

class RomContainmentTest : public ::testing::Test {
  protected:
    void SetUp() override {
        machine = make_pc(standard_card());
        bios = install_rom_video_bios(*machine, {"test", misbehaving_rom()}, SMALL_BUDGET);
    }

    // The fault's message, or "" when the call returned.
    std::string call(uint16_t ax) {
        CpuRegisters r;
        r.set_ax(ax);
        try {
            machine->interrupt(0x10, r);
        } catch (const MachineFault& fault) {
            return fault.what();
        }
        return {};
    }

    std::unique_ptr<Machine> machine;
    std::shared_ptr<RomVideoBios> bios;
};

TEST_F(RomContainmentTest, PortsNoCardHasAreAnsweredByTheModel) {
    // Real port I/O without permission would kill the test process.
    EXPECT_EQ(call(0x0000), "");
    EXPECT_EQ(bios->card().unserved_port_accesses(), 4u);
}

TEST_F(RomContainmentTest, AProtectedModeRomReachesNothingBeyondTheMachine) {
    // Whatever the ROM does up there must not touch host memory; the next call starts over in
    // real mode.
    EXPECT_NE(call(0x0400), "");
    EXPECT_EQ(call(0x0000), "");
}

TEST_F(RomContainmentTest, FaultsAndHangsStopTheMachineWithOneLine) {
    struct Case {
        uint16_t ax;
        const char* message;
    };
    const Case cases[] = {
        {0x0100, "video BIOS ROM 'test' raised CPU exception 06h at C000:003E during INT 10h "
                 "AX=0100h"},
        {0x0200, "video BIOS ROM 'test' did not return within 100000 instructions during INT 10h "
                 "AX=0200h"},
        {0x0300, "video BIOS ROM 'test' hangs in an endless loop at C000:0043 during INT 10h "
                 "AX=0300h"},
    };
    for (const Case& c : cases) {
        const std::string message = call(c.ax);
        EXPECT_EQ(message.rfind(c.message, 0), 0u) << message;
        EXPECT_EQ(message.find('\n'), std::string::npos);
        // The machine can still be used after a fault.
        EXPECT_EQ(call(0x0000), "");
    }
}

TEST(RomInitialisation, AnInitialisationThatNeverReturnsIsAFault) {
    std::vector<uint8_t> rom(512, 0x90);
    const uint8_t spin[] = {0x55, 0xAA, 0x01, 0x40, 0xEB, 0xFD}; // inc ax; jmp back
    std::copy(std::begin(spin), std::end(spin), rom.begin());
    auto machine = make_pc(standard_card());
    try {
        install_rom_video_bios(*machine, {"spin", rom}, SMALL_BUDGET);
        FAIL() << "the POST returned";
    } catch (const MachineFault& fault) {
        EXPECT_EQ(std::string(fault.what())
                      .rfind("video BIOS ROM 'spin' did not return within "
                             "100000 instructions during its initialisation",
                             0),
                  0u)
            << fault.what();
    }
}
} // namespace
