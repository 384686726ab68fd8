/*
 * Drives the DPMI host through INT 31h as a program would and checks both the registers it answers
 * with and what the selectors then reach in the machine. The fixture builds a machine, installs
 * the host on it and wraps the interrupt in dpmi(), whose Answer goes to expect_refused() when an
 * error is due. Objects registered with PROGRAM_STORAGE stand for the program's memory; those that
 * are not belong to the host and must stay out of reach. A second fixture installs a host told to
 * fail chosen functions.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "platform/dpmi_host.h"
#include "platform/machine.h"
#include "platform/program_storage.h"
#include "platform/runtime.h"

namespace {
// What one INT 31h left behind: the carry flag, which tells refusal from success, and a copy of
// the registers, where AX holds the error code after a refusal.
struct Answer {
    bool carry;
    CpuRegisters r;
};

class DpmiHostTest : public ::testing::Test {
  protected:
    // The settings default to a host that fails nothing on purpose; a derived fixture passes its
    // own.
    explicit DpmiHostTest(DpmiHostSettings settings = {})
        : machine_(standard_card(), std::make_unique<VirtualClock>()) {
        install_dpmi_host(machine_, std::move(settings));
    }

    // One INT 31h as the program issues it: its own segments in DS and ES.
    Answer dpmi(uint16_t function, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0,
                uint16_t si = 0, uint16_t di = 0) {
        // The parameters are 16 bits wide, so a call that needs a full 32-bit offset in EDI has to
        // fill CpuRegisters itself.
        CpuRegisters r;
        r.eax = function;
        r.ebx = bx;
        r.ecx = cx;
        r.edx = dx;
        r.esi = si;
        r.edi = di;
        r.ds = machine_.segments.ds;
        r.es = machine_.segments.es;
        machine_.interrupt(0x31, r);
        return {r.carry(), r};
    }

    // Returns the first selector of the run; the others follow at steps of 8.
    uint16_t allocate(uint16_t count = 1) {
        const Answer a = dpmi(0x0000, 0, count);
        EXPECT_FALSE(a.carry);
        return a.r.ax();
    }

    static void expect_refused(const Answer& a, uint16_t code) {
        EXPECT_TRUE(a.carry);
        EXPECT_EQ(a.r.ax(), code);
    }

    Machine machine_;
};

TEST_F(DpmiHostTest, HandsOutConsecutiveSelectorsAndRefusesOnesNotHeld) {
    const uint16_t first = allocate(3);
    for (uint16_t s : {first, uint16_t(first + 8), uint16_t(first + 16)}) {
        EXPECT_FALSE(dpmi(0x0006, s).carry) << std::hex << s;
    }
    EXPECT_FALSE(dpmi(0x0001, uint16_t(first + 8)).carry);
    expect_refused(dpmi(0x0006, uint16_t(first + 8)), 0x8022);  // freed
    expect_refused(dpmi(0x0001, uint16_t(first + 8)), 0x8022);  // freed twice
    expect_refused(dpmi(0x0006, uint16_t(first + 24)), 0x8022); // never allocated
    expect_refused(dpmi(0x0007, 0x0000), 0x8022);               // the null selector
    expect_refused(dpmi(0x0008, uint16_t(first | 3)), 0x8022);  // not an LDT selector of ours
    expect_refused(dpmi(0x0000, 0, 0), 0x8021);                 // no descriptors asked for

    // A freed entry is handed out again; a run that does not fit anywhere is refused.
    EXPECT_EQ(allocate(1), first + 8);
    // The run asked for is as long as the whole table, and entries are already held, so it cannot
    // fit.
    expect_refused(dpmi(0x0000, 0, DescriptorTable::ENTRIES), 0x8011);
}

TEST_F(DpmiHostTest, DescriptorBaseLimitAndRightsDecideWhatASelectorReaches) {
    const uint16_t s = allocate();
    // A copy, so it keeps the first values while later calls change the entry.
    const Descriptor fresh = *machine_.descriptors().find(s);
    EXPECT_EQ(fresh.base, 0u);
    EXPECT_EQ(fresh.byte_limit(), 0u);
    // 0x92 is present, privilege 0, writable data.
    EXPECT_EQ(fresh.access, 0x92);

    // CX holds the high half and DX the low half, so the base becomes 0xE0001234.
    EXPECT_FALSE(dpmi(0x0007, s, 0xE000, 0x1234).carry);
    const Answer base = dpmi(0x0006, s);
    EXPECT_EQ(base.r.cx(), 0xE000);
    EXPECT_EQ(base.r.dx(), 0x1234);

    // Above 1 MB a limit must end on a page; below it any byte limit goes.
    expect_refused(dpmi(0x0008, s, 0x0010, 0x0000), 0x8021);
    // 0x3FFFFF has its low 12 bits set and so ends a page; the 0x100000 refused above has them
    // clear.
    EXPECT_FALSE(dpmi(0x0008, s, 0x003F, 0xFFFF).carry);
    EXPECT_EQ(machine_.descriptors().find(s)->byte_limit(), 0x3FFFFFu);
    EXPECT_FALSE(dpmi(0x0008, s, 0x0000, 0x0FFF).carry);
    EXPECT_EQ(machine_.descriptors().find(s)->byte_limit(), 0xFFFu);

    // The granularity bit of the rights counts the limit in pages, as on the processor.
    EXPECT_FALSE(dpmi(0x0009, s, 0x8092).carry);
    // The limit of 0xFFF now counts pages: 0xFFF << 12 | 0xFFF is 0xFFFFFF.
    EXPECT_EQ(machine_.descriptors().find(s)->byte_limit(), 0xFFFFFFu);
    expect_refused(dpmi(0x0009, s, 0x80F2), 0x8021); // privilege 3 is not the program's
    expect_refused(dpmi(0x0009, s, 0x0082), 0x8021); // a system descriptor
    expect_refused(dpmi(0x0009, s, 0xA092), 0x8021); // reserved bit set
    // The refused calls must leave the rights as they were.
    EXPECT_EQ(machine_.descriptors().find(s)->access, 0x92);
}

// The program's storage: a word it writes and a constant it passes; `host_word` is the host's,
// defined beside them, and `machine_` (the current machine) is the host's too.
uint32_t program_word = 0x12345678;
const char program_constant[] = "CONSTANT";
// Registration is what lets near_offset() give an offset for these two and the data selector reach
// them.
PROGRAM_STORAGE(program_word, program_constant);
uint32_t host_word = 0xCAFEF00D;

TEST_F(DpmiHostTest, ProgramSegmentsCoverItsRegisteredStorageOnly) {
    const SegmentImage seg = machine_.segments;
    EXPECT_EQ(seg.ds, seg.es);
    EXPECT_EQ(seg.ds, seg.ss);
    EXPECT_NE(seg.cs, seg.ds);
    EXPECT_EQ(machine_.selector_view(seg.ds, near_offset(&program_word), 4),
              reinterpret_cast<uint8_t*>(&program_word));
    // Nine bytes are the eight letters and the closing zero. Reading the constant is allowed,
    // while the writable view of it below must fault.
    EXPECT_EQ(machine_.selector_read_view(seg.ds, near_offset(program_constant), 9),
              reinterpret_cast<const uint8_t*>(program_constant));
    EXPECT_THROW(machine_.selector_view(seg.ds, near_offset(program_constant), 1), MachineFault);

    uint32_t automatic = 0;
    // Storage that was not registered has no offset in the program's segment, be it on the stack,
    // on the heap or a global.
    EXPECT_THROW(near_offset(&automatic), MachineFault);
    auto allocated = std::make_unique<uint32_t>(0);
    EXPECT_THROW(near_offset(allocated.get()), MachineFault);
    EXPECT_THROW(near_offset(&host_word), MachineFault);

    const uint32_t limit = machine_.descriptors().find(seg.ds)->byte_limit();
    // The limit is the last offset inside the segment, so a second byte from there is one too
    // many.
    EXPECT_THROW(machine_.selector_view(seg.ds, limit, 2), MachineFault);
    // The program keeps its own segments.
    expect_refused(dpmi(0x0001, seg.ds), 0x8022);
    expect_refused(dpmi(0x0007, seg.cs), 0x8022);
}

TEST_F(DpmiHostTest, AStrayWriteThroughTheDataSelectorNeverReachesAHostObject) {
    // far_copy() is handed no machine, so the fixture's is made the current one for it.
    MachineScope scope(machine_);
    const uint16_t ds = machine_.segments.ds;
    const uint32_t limit = machine_.descriptors().find(ds)->byte_limit();
    // The address that offset 0 of the data segment stands for. offset_of() subtracts it by hand
    // because near_offset() throws for host objects, and the test needs the very offset a stray
    // pointer would carry.
    const uintptr_t base = reinterpret_cast<uintptr_t>(&program_word) - near_offset(&program_word);
    const auto offset_of = [base](const void* object) {
        return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(object) - base);
    };
    // The host's word lies between the program's constant and its data, inside the segment.
    ASSERT_LE(offset_of(&host_word), limit);

    const std::vector<std::pair<const char*, void*>> host_objects{
        {"a host global", &host_word}, {"the current machine", &machine_}};
    for (const auto& [what, object] : host_objects) {
        // The first four bytes of the object, as many as the copy would overwrite; they are
        // compared after the fault to show that nothing was written before it was raised.
        std::vector<uint8_t> before(4);
        std::memcpy(before.data(), object, 4);
        EXPECT_THROW(far_copy(ds, near_offset(&program_word), ds, offset_of(object), 4),
                     MachineFault)
            << what;
        EXPECT_EQ(std::memcmp(before.data(), object, 4), 0) << what;
    }
    EXPECT_EQ(host_word, 0xCAFEF00Du);
}

TEST_F(DpmiHostTest, DosBlocksComeFirstFitFromConventionalMemory) {
    // Sizes are in paragraphs of 16 bytes: 256 of them make 4096 bytes, hence the limit of 4095.
    const Answer a = dpmi(0x0100, 256);
    ASSERT_FALSE(a.carry);
    const uint16_t segment = a.r.ax();
    const uint16_t selector = a.r.dx();
    EXPECT_GE(segment, DOS_ARENA_FIRST_SEGMENT);
    const Descriptor& d = *machine_.descriptors().find(selector);
    EXPECT_EQ(d.base, segment * 16u);
    EXPECT_EQ(d.byte_limit(), 4095u);

    // The selector and the real-mode segment name the same conventional memory.
    std::memcpy(machine_.selector_view(selector, 4092, 4), "DOS!", 4);
    EXPECT_EQ(std::memcmp(machine_.conventional() + segment * 16 + 4092, "DOS!", 4), 0);
    // Four bytes from 4093 would end at 4096, one past the limit.
    EXPECT_THROW(machine_.selector_view(selector, 4093, 4), MachineFault);

    const Answer b = dpmi(0x0100, 16);
    EXPECT_EQ(b.r.ax(), segment + 256);
    EXPECT_FALSE(dpmi(0x0101, 0, 0, selector).carry);
    EXPECT_EQ(machine_.descriptors().find(selector), nullptr);
    // Sixteen of the 256 freed paragraphs are taken again, which leaves a hole of 240 in front of
    // the second block.
    EXPECT_EQ(dpmi(0x0100, 16).r.ax(), segment); // the freed room is used first

    const Answer too_big = dpmi(0x0100, 0xFFFF);
    expect_refused(too_big, 0x0008);
    const uint16_t largest = too_big.r.bx();
    // A refusal for want of room reports the largest free run in BX: here what lies behind the
    // second block, which starts at segment + 256 and is 16 long.
    EXPECT_EQ(largest, DOS_ARENA_END_SEGMENT - (segment + 256 + 16));
    const Answer rest = dpmi(0x0100, largest);
    ASSERT_FALSE(rest.carry);
    EXPECT_EQ(rest.r.ax() + largest, DOS_ARENA_END_SEGMENT); // nothing reaches the display
    // With the tail used up only the hole is left, and 241 paragraphs are one more than it holds.
    const Answer full = dpmi(0x0100, 241);
    expect_refused(full, 0x0008);
    EXPECT_EQ(full.r.bx(), 240); // only the hole left by the freed block
}

TEST_F(DpmiHostTest, DosBlockSelectorsAreFreedOnlyAsBlocks) {
    const uint16_t block = dpmi(0x0100, 1).r.dx();
    const uint16_t plain = allocate();
    expect_refused(dpmi(0x0001, block), 0x8022);
    expect_refused(dpmi(0x0008, block, 0, 0xFFFF), 0x8022);
    // A selector that is held but names no DOS block gets 0x0009; one that is not held at all, as
    // in the next call, gets 0x8022.
    expect_refused(dpmi(0x0101, 0, 0, plain), 0x0009);
    expect_refused(dpmi(0x0101, 0, 0, uint16_t(plain + 8)), 0x8022);
    expect_refused(dpmi(0x0100, 0), 0x8021);
}

// The structure of function 0300h, filled by byte offset as a DPMI client lays it out.
alignas(4) uint8_t call_structure[64];
PROGRAM_STORAGE(call_structure);

TEST_F(DpmiHostTest, SimulatedRealModeInterruptRunsTheVectorWithTheStructuresRegisters) {
    CpuRegisters seen;
    // The handler records what it was entered with, then changes some registers, so the test can
    // follow values both into the interrupt and back into the structure.
    machine_.set_interrupt(0x42, [&seen](CpuRegisters& r) {
        seen = r;
        r.eax = 0xA1A2A3A4;
        r.edi = 0xD1D2D3D4;
        r.es = 0x5E5E;
        r.flags = 0x0001;
    });
    std::memset(call_structure, 0, sizeof call_structure);
    // In the structure's order: EDI, ESI, EBP, a reserved word, EBX, EDX, ECX, EAX. The distinct
    // values show up any register that is swapped with another.
    const uint32_t values[] = {0x11111111, 0x22222222, 0x33333333, 0,
                               0x55555555, 0x66666666, 0x77777777, 0x88888888};
    std::memcpy(call_structure, values, sizeof values);
    // Flags, ES, DS, FS and GS, from offset 0x20 on.
    const uint16_t segments[] = {0x0202, 0x1234, 0x2345, 0x3456, 0x4567};
    std::memcpy(call_structure + 0x20, segments, sizeof segments);

    CpuRegisters r;
    r.eax = 0x0300;
    r.ebx = 0x42;
    r.es = machine_.segments.ds;
    // The offset may need more than 16 bits, so this call does not go through dpmi().
    r.edi = near_offset(call_structure);
    machine_.interrupt(0x31, r);
    // The handler ends with its own carry set. That belongs in the structure's flags and must not
    // be taken for a failure of the INT 31h call.
    ASSERT_FALSE(r.carry());
    EXPECT_EQ(seen.edi, 0x11111111u);
    EXPECT_EQ(seen.esi, 0x22222222u);
    EXPECT_EQ(seen.ebp, 0x33333333u);
    EXPECT_EQ(seen.ebx, 0x55555555u);
    EXPECT_EQ(seen.edx, 0x66666666u);
    EXPECT_EQ(seen.ecx, 0x77777777u);
    EXPECT_EQ(seen.eax, 0x88888888u);
    EXPECT_EQ(seen.flags, 0x0202);
    EXPECT_EQ(seen.es, 0x1234);
    EXPECT_EQ(seen.ds, 0x2345);
    EXPECT_EQ(seen.fs, 0x3456);
    EXPECT_EQ(seen.gs, 0x4567);
    uint32_t eax;
    uint32_t edi;
    uint16_t flags;
    uint16_t es;
    std::memcpy(&eax, call_structure + 0x1C, 4);
    std::memcpy(&edi, call_structure + 0x00, 4);
    std::memcpy(&flags, call_structure + 0x20, 2);
    std::memcpy(&es, call_structure + 0x22, 2);
    EXPECT_EQ(eax, 0xA1A2A3A4u);
    EXPECT_EQ(edi, 0xD1D2D3D4u);
    EXPECT_EQ(flags, 0x0001);
    EXPECT_EQ(es, 0x5E5E);
}

TEST_F(DpmiHostTest, SimulatedRealModeInterruptRefusesAStructureItCannotReach) {
    bool ran = false;
    machine_.set_interrupt(0x42, [&ran](CpuRegisters&) { ran = true; });
    const uint16_t ds = machine_.segments.ds;
    const uint32_t limit = machine_.descriptors().find(ds)->byte_limit();
    CpuRegisters r;
    r.eax = 0x0300;
    r.ebx = 0x42;
    r.es = ds;
    // Only 11 bytes are left from here, the one at the limit included.
    r.edi = limit - 10; // the 50 bytes would pass the end of the segment
    machine_.interrupt(0x31, r);
    expect_refused({r.carry(), r}, 0x8022);
    // Start afresh, since the refusal left its carry and error code in the registers.
    r = CpuRegisters{};
    r.eax = 0x0300;
    r.ebx = 0x42;
    r.es = 0x0777; // no such selector
    machine_.interrupt(0x31, r);
    expect_refused({r.carry(), r}, 0x8022);
    EXPECT_FALSE(ran);
}

TEST_F(DpmiHostTest, MapsOnlyPhysicalMemoryThatExists) {
    // BX:CX is the physical address 0xE0000000 and SI:DI the size 0x3FFFFF; the linear address
    // comes back in BX:CX.
    const Answer mapped = dpmi(0x0800, 0xE000, 0x0000, 0, 0x003F, 0xFFFF);
    ASSERT_FALSE(mapped.carry);
    const uint32_t linear = uint32_t{mapped.r.bx()} << 16 | mapped.r.cx();
    const uint16_t s = allocate();
    // With page granularity on, the limit set below is still given in bytes and must end on a
    // page, as 0x3FFFFF does.
    dpmi(0x0009, s, 0x8092);
    dpmi(0x0007, s, uint16_t(linear >> 16), uint16_t(linear));
    dpmi(0x0008, s, 0x003F, 0xFFFF);
    // The last four bytes of the 4 MB, written through the selector and then looked for in the
    // card's own memory.
    machine_.selector_view(s, 0x3FFFFC, 4)[0] = 0x5A;
    EXPECT_EQ(machine_.card().vram()[0x3FFFFC], 0x5A);

    expect_refused(dpmi(0x0800, 0xD000, 0, 0, 0x0001, 0), 0x8021);      // nothing there
    expect_refused(dpmi(0x0800, 0xE000, 0, 0, 0x0040, 0x0001), 0x8021); // past the VRAM
    expect_refused(dpmi(0x0800, 0x000A, 0, 0, 0, 0x1000), 0x8021);      // below 1 MB
    expect_refused(dpmi(0x0800, 0xE000, 0, 0, 0, 0), 0x8021);           // nothing to map

    EXPECT_FALSE(dpmi(0x0801, uint16_t(linear >> 16), uint16_t(linear)).carry);
    // The address is no longer mapped, so freeing it again is refused.
    expect_refused(dpmi(0x0801, uint16_t(linear >> 16), uint16_t(linear)), 0x8025);
    // The selector is still held with its old base, but nothing lies behind that address any more.
    EXPECT_THROW(machine_.selector_view(s, 0, 4), MachineFault);
}

uint8_t info[48];
PROGRAM_STORAGE(info);

TEST_F(DpmiHostTest, AnswersVersionAndFreeMemory) {
    const Answer v = dpmi(0x0400);
    EXPECT_FALSE(v.carry);
    // The major version is in AH and the minor in AL: 0 and 0x5A, which is 90, make 0.90.
    EXPECT_EQ(v.r.ax(), 0x005A);
    EXPECT_EQ(v.r.bx() & 3, 3);

    // Filled with 0x55 first, so that the values read back must have come from the host.
    std::memset(info, 0x55, sizeof info);
    CpuRegisters r;
    r.eax = 0x0500;
    r.es = machine_.segments.ds;
    r.edi = near_offset(info);
    machine_.interrupt(0x31, r);
    EXPECT_FALSE(r.carry());
    uint32_t largest;
    uint32_t unknown;
    std::memcpy(&largest, info, 4);
    std::memcpy(&unknown, info + 0x0C, 4);
    EXPECT_EQ(largest, 0u); // this host lends no extended memory
    // All ones mark a field the host gives no figure for.
    EXPECT_EQ(unknown, 0xFFFFFFFFu);
}

TEST_F(DpmiHostTest, RefusesWhatItDoesNotOffer) {
    for (uint16_t function :
         {0x0002, 0x000B, 0x0102, 0x0200, 0x0301, 0x0501, 0x0600, 0x0900, 0x0E00, 0xEEFF, 0x1234}) {
        expect_refused(dpmi(function), 0x8001);
    }
}

class FailingDpmiHostTest : public DpmiHostTest {
  protected:
    // The function numbers the host is to refuse; others are answered as usual.
    FailingDpmiHostTest() : DpmiHostTest(DpmiHostSettings{{0x0000, 0x0100, 0x0800}}) {}
};

TEST_F(FailingDpmiHostTest, RefusesTheFunctionsItWasToldTo) {
    // A forced failure gives the same code as a real shortage, so the program cannot tell them
    // apart.
    expect_refused(dpmi(0x0000, 0, 1), 0x8011);
    const Answer dos = dpmi(0x0100, 1);
    expect_refused(dos, 0x0008);
    // No largest block is offered either, so a program that retries with the size in BX finds
    // nothing to ask for.
    EXPECT_EQ(dos.r.bx(), 0);
    EXPECT_TRUE(dpmi(0x0800, 0xE000, 0, 0, 0x003F, 0xFFFF).carry);
    EXPECT_FALSE(dpmi(0x0400).carry);
}
} // namespace
