/*
 * Tests the calls that carry a real-mode interrupt through the DPMI host, with and without a
 * memory block. A test calls start, which puts a recording handler on interrupt 10h and a spy on
 * the host; the handler notes the registers as they arrive and then runs the test's own service,
 * if it has one. Checks then compare three views: what the service saw, what the host was asked,
 * and what came back to the caller. The transfer buffer is global state that the buffered calls
 * share.
 */
#include <cstring>
#include <functional>

#include "dpmi/real_mode.h"
#include "dpmi/transfer_buffer.h"
#include "platform/program_storage.h"
#include "show/dpmi_spy.h"
#include "show/show_test.h"

namespace {
class RealModeBridgeTest : public ShowTest {
  protected:
    // Must run before any call in a test. The settings list the DPMI functions the host is to
    // refuse, such as 0300h to refuse the interrupt call itself.
    void start(DpmiHostSettings dpmi = {}) {
        Machine& m = use_bare_machine(standard_card(), std::move(dpmi));
        m.set_interrupt(0x10, [this](CpuRegisters& r) {
            // Copied before the service runs, so seen keeps the registers as they arrived even
            // when the service changes them.
            seen.push_back(r);
            if (service) {
                service(r);
            }
        });
        spy.install(m);
    }

    // Each field gets a value of its own, so a field that is swapped, dropped or wrongly copied
    // shows up in the comparison.
    static RealModeRegisters every_field_set() {
        RealModeRegisters regs;
        regs.edi = 0x01010101;
        regs.esi = 0x02020202;
        regs.ebp = 0x03030303;
        regs.reserved = 0x04040404;
        regs.ebx = 0x05050505;
        regs.edx = 0x06060606;
        regs.ecx = 0x07070707;
        regs.eax = 0x08080808;
        regs.flags = 0x0ACF;
        regs.es = 0x1111;
        regs.ds = 0x2222;
        regs.fs = 0x3333;
        regs.gs = 0x4444;
        regs.ip = 0x5555;
        regs.cs = 0x6666;
        regs.sp = 0x7777;
        regs.ss = 0x8888;
        return regs;
    }

    std::vector<CpuRegisters> seen;
    // Looked up at each interrupt, so a test may set it after start; left empty, the interrupt is
    // only recorded.
    std::function<void(CpuRegisters&)> service;
    DpmiSpy spy;
};

TEST_F(RealModeBridgeTest, PassesTheGeneralAndDataSegmentRegistersAndNothingElse) {
    start();
    RealModeRegisters regs = every_field_set();
    real_mode_interrupt(0x10, &regs);
    ASSERT_EQ(seen.size(), 1u);
    const CpuRegisters& r = seen[0];
    EXPECT_EQ(r.edi, 0x01010101u);
    EXPECT_EQ(r.esi, 0x02020202u);
    EXPECT_EQ(r.ebp, 0x03030303u);
    EXPECT_EQ(r.ebx, 0x05050505u);
    EXPECT_EQ(r.edx, 0x06060606u);
    EXPECT_EQ(r.ecx, 0x07070707u);
    EXPECT_EQ(r.eax, 0x08080808u);
    EXPECT_EQ(r.es, 0x1111);
    EXPECT_EQ(r.ds, 0x2222);
    EXPECT_EQ(r.flags, 0); // flags, FS, GS and the stack are the host's
    EXPECT_EQ(r.fs, 0);
    EXPECT_EQ(r.gs, 0);

    // The request to the host has the interrupt number in BL with BH zero, no stack words to copy
    // in CX, and the register block addressed through the program's data selector in ES.
    const CpuRegisters request = spy.of(0x0300).at(0).in;
    EXPECT_EQ(request.bx(), 0x0010);
    EXPECT_EQ(request.cx(), 0);
    EXPECT_EQ(request.es, machine().segments.ds);
}

TEST_F(RealModeBridgeTest, HandsBackWhatTheServiceLeftAndItsFlags) {
    start();
    service = [](CpuRegisters& r) {
        r.eax = 0xA0A0A0A0;
        r.ebx = 0xB0B0B0B0;
        r.ecx = 0xC0C0C0C0;
        r.edx = 0xD0D0D0D0;
        r.esi = 0xE0E0E0E0;
        r.edi = 0xF0F0F0F0;
        r.ebp = 0x90909090;
        r.es = 0xAAAA;
        r.ds = 0xBBBB;
        r.fs = 0xCCCC;
        r.flags = 0x0003;
    };
    // Starting from the filled block makes the untouched fields visible: the service sets FS to
    // 0xCCCC, yet the caller still finds 0x3333.
    RealModeRegisters regs = every_field_set();
    EXPECT_EQ(real_mode_interrupt(0x110, &regs), 0x0003u); // carry shows in bit 0
    EXPECT_EQ(seen.size(), 1u);                            // interrupt 10h: the low byte
    EXPECT_EQ(regs.eax, 0xA0A0A0A0u);
    EXPECT_EQ(regs.ebx, 0xB0B0B0B0u);
    EXPECT_EQ(regs.ecx, 0xC0C0C0C0u);
    EXPECT_EQ(regs.edx, 0xD0D0D0D0u);
    EXPECT_EQ(regs.esi, 0xE0E0E0E0u);
    EXPECT_EQ(regs.edi, 0xF0F0F0F0u);
    EXPECT_EQ(regs.ebp, 0x90909090u);
    EXPECT_EQ(regs.es, 0xAAAA);
    EXPECT_EQ(regs.ds, 0xBBBB);
    EXPECT_EQ(regs.flags, 0x0003);
    EXPECT_EQ(regs.fs, 0x3333); // not copied back
    EXPECT_EQ(regs.reserved, 0x04040404u);
    EXPECT_EQ(regs.ip, 0x5555);
    EXPECT_EQ(regs.cs, 0x6666);
    EXPECT_EQ(regs.sp, 0x7777);
    EXPECT_EQ(regs.ss, 0x8888);
}

// Flags are the exception to the unchanged block: 0x0ACF goes in and 0 comes out, so a refused
// call shows no carry.
TEST_F(RealModeBridgeTest, ARefusedCallComesBackAsItWentIn) {
    start(DpmiHostSettings{{0x0300}});
    RealModeRegisters regs = every_field_set();
    EXPECT_EQ(real_mode_interrupt(0x10, &regs), 0u);
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(regs.eax, 0x08080808u);
    EXPECT_EQ(regs.flags, 0);
}

// Static storage, because the buffered call throws MachineFault for a block on the stack, as a
// later test shows.
uint8_t caller_block[512];
PROGRAM_STORAGE(caller_block);

TEST_F(RealModeBridgeTest, TheBufferIsAllocatedOnceAndCarriesTheBlockBothWays) {
    start();
    service = [this](CpuRegisters& r) {
        // Real-mode address: segment times 16 plus offset. The caller's ES of 0x1234 has been
        // replaced by the buffer's segment by now, so this reaches the copied block.
        uint8_t* block = machine().linear_view(uint32_t{r.es} * 16 + r.di(), 4);
        block[0] = static_cast<uint8_t>(block[0] + 1);
    };
    std::memset(caller_block, 0, sizeof caller_block);
    caller_block[0] = 41;
    caller_block[511] = 99;
    for (int call = 0; call < 3; ++call) {
        RealModeRegisters regs{};
        regs.es = 0x1234;
        real_mode_interrupt_buffered(0x10, &regs, caller_block, 512);
        EXPECT_EQ(regs.es, DosTransferBuffer.segment);
    }
    // Three calls each add 1 to the 41 put in, which works only if every call copies the block
    // both in and out.
    EXPECT_EQ(caller_block[0], 44);
    EXPECT_EQ(caller_block[511], 99); // copied back as it went in
    const auto allocations = spy.of(0x0100);
    ASSERT_EQ(allocations.size(), 1u);
    // The size is asked for in 16-byte paragraphs: 256 of them make 4096 bytes, more than the 512
    // used here.
    EXPECT_EQ(allocations[0].in.bx(), 256);
    EXPECT_EQ(DosTransferBuffer.segment, allocations[0].out.ax());
    EXPECT_EQ(DosTransferBuffer.selector, allocations[0].out.dx());
    EXPECT_EQ(DosTransferBuffer.offset, 0u);

    // A count of 0 moves nothing but still makes the call.
    caller_block[0] = 7;
    RealModeRegisters regs{};
    real_mode_interrupt_buffered(0x10, &regs, caller_block, 0);
    // Three calls from the loop and this one. The service still adds 1 to the buffer's first byte,
    // but with nothing copied back the caller keeps its 7.
    EXPECT_EQ(seen.size(), 4u);
    EXPECT_EQ(caller_block[0], 7);
}

TEST_F(RealModeBridgeTest, AFreedBufferIsReplacedByAFreshOne) {
    start();
    allocate_transfer_buffer();
    free_transfer_buffer();
    // A selector of 0 marks the buffer as absent, and the next buffered call then allocates again:
    // two 0100h requests in all.
    EXPECT_EQ(DosTransferBuffer.selector, 0u);
    EXPECT_FALSE(spy.of(0x0101).at(0).out.carry());
    RealModeRegisters regs{};
    real_mode_interrupt_buffered(0x10, &regs, caller_block, 16);
    EXPECT_EQ(spy.of(0x0100).size(), 2u);
    EXPECT_NE(DosTransferBuffer.selector, 0u);
}

TEST_F(RealModeBridgeTest, WithoutConventionalMemoryTheProgramEnds) {
    start(DpmiHostSettings{{0x0100}});
    RealModeRegisters regs{};
    const ProgramEnd end =
        run_until_exit([&regs] { real_mode_interrupt_buffered(0x10, &regs, caller_block, 16); });
    EXPECT_TRUE(end.exited);
    EXPECT_EQ(end.status, -1);
    EXPECT_EQ(end.standard_error, "Cannot allocate DOS memory code 8\n");
    // The exit path sets text mode 3 first; the interrupt that was asked for never reaches the
    // service.
    ASSERT_EQ(seen.size(), 1u); // only the text mode
    EXPECT_EQ(seen[0].ax(), 0x0003);
}

TEST_F(RealModeBridgeTest, AStackBlockIsRefusedClearly) {
    start();
    uint8_t on_the_stack[16] = {};
    RealModeRegisters regs{};
    EXPECT_THROW(real_mode_interrupt_buffered(0x10, &regs, on_the_stack, 16), MachineFault);
}

TEST_F(RealModeBridgeTest, HostQueries) {
    start();
    DpmiVersionInfo info{};
    dpmi_version_info(&info);
    EXPECT_EQ(info.major, 0);
    EXPECT_EQ(info.minor, 90);
    EXPECT_EQ(info.is_32_bit, 1);
    EXPECT_EQ(info.reflects_to_real_mode, 1);
    // By the DPMI convention 3 stands for an 80386.
    EXPECT_EQ(info.processor, 3);
    EXPECT_EQ(largest_free_block(), 0u);
}
} // namespace
