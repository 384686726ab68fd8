/*
 * Checks the register side of the DPMI wrappers: which function number each loads, how values are
 * split over registers, and how answers and the carry come back. The fixture puts a recording
 * handler on INT 31h, so no DPMI host takes part. A test sets `answer` to play the host, calls a
 * wrapper, then reads the recorded registers through last() or calls, and the wrapper's results
 * from its return value, out arguments and globals.
 */
#include <functional>

#include "dpmi/dpmi.h"
#include "platform/program_storage.h"
#include "show/show_test.h"

namespace {
// The host is replaced by a script: each INT 31h is remembered as it came in, then answered.
class DpmiWrappersTest : public ShowTest {
  protected:
    // The registers are copied into calls before `answer` changes them, so the record holds what
    // the wrapper sent. Without an `answer` they go back as they came.
    void SetUp() override {
        ShowTest::SetUp();
        Machine& m = use_bare_machine(standard_card());
        m.set_interrupt(0x31, [this](CpuRegisters& r) {
            calls.push_back(r);
            if (answer) {
                answer(r);
            }
        });
    }

    // Needs at least one recorded call. The reference points into the vector, so use it before the
    // next INT 31h, which may move the elements.
    const CpuRegisters& last() const { return calls.back(); }

    std::vector<CpuRegisters> calls;
    // Stays in force for later calls in the same test until it is replaced.
    std::function<void(CpuRegisters&)> answer;
};

TEST_F(DpmiWrappersTest, SplitsThirtyTwoBitValuesIntoRegisterPairs) {
    // The high half goes into CX and the low half into DX: 0x3FFFFF becomes 003F and FFFF. Halves
    // that differ would reveal a swap.
    dpmi_set_segment_limit(0x1234, 0x3FFFFF);
    EXPECT_EQ(last().ax(), 0x0008);
    EXPECT_EQ(last().bx(), 0x1234);
    EXPECT_EQ(last().cx(), 0x003F);
    EXPECT_EQ(last().dx(), 0xFFFF);

    dpmi_set_segment_base_address(0x10ABCD, 0xE0000000); // only the low 16 bits name it
    EXPECT_EQ(last().ax(), 0x0007);
    EXPECT_EQ(last().bx(), 0xABCD);
    EXPECT_EQ(last().cx(), 0xE000);
    EXPECT_EQ(last().dx(), 0x0000);

    // The same CX:DX order on the way back: E012 and 3456 join to 0xE0123456.
    answer = [](CpuRegisters& r) {
        r.set_cx(0xE012);
        r.set_dx(0x3456);
    };
    uint32_t base = 0;
    EXPECT_EQ(dpmi_get_segment_base_address(0x0F, &base), 0);
    EXPECT_EQ(base, 0xE0123456u);

    dpmi_set_descriptor_access_rights(0x0F, 0x8092);
    EXPECT_EQ(last().ax(), 0x0009);
    EXPECT_EQ(last().cx(), 0x8092);
}

TEST_F(DpmiWrappersTest, PhysicalMappingLoadsAddressAndSize) {
    // The linear address returns in BX:CX, the pair that carried the physical address in, while
    // the size travels in SI:DI.
    answer = [](CpuRegisters& r) {
        r.set_bx(0x1234);
        r.set_cx(0x5678);
    };
    PhysicalMapping mapping{0, 0x3FFFFF, 0xE0000000};
    EXPECT_EQ(dpmi_physical_address_mapping(&mapping), 0);
    EXPECT_EQ(last().ax(), 0x0800);
    EXPECT_EQ(last().bx(), 0xE000);
    EXPECT_EQ(last().cx(), 0x0000);
    EXPECT_EQ(last().si(), 0x003F);
    EXPECT_EQ(last().di(), 0xFFFF);
    EXPECT_EQ(mapping.linear_address, 0x12345678u);

    // The release names the mapping by `address`, not by `linear_address`.
    PhysicalMapping release{0x11112222, 0, 0xE0400000};
    dpmi_free_physical_address_mapping(&release);
    EXPECT_EQ(last().ax(), 0x0801);
    EXPECT_EQ(last().bx(), 0xE040);
    EXPECT_EQ(last().cx(), 0x0000);
}

TEST_F(DpmiWrappersTest, ACarryBecomesMinusOneAndOutArgumentsAreStillWritten) {
    // One failing answer serves all the wrappers below, so each out value can be traced to its
    // register.
    answer = [](CpuRegisters& r) {
        r.set_carry(true);
        r.set_ax(0x8022);
        r.set_cx(0xABCD);
        r.set_dx(0xEF01);
    };
    uint32_t base = 0;
    // The base is assembled from CX:DX even on failure, so a caller must look at the return value
    // before using it.
    EXPECT_EQ(dpmi_get_segment_base_address(0x0F, &base), -1);
    EXPECT_EQ(base, 0xABCDEF01u);
    EXPECT_EQ(dpmi_free_ldt_descriptor(0x0F), -1);
    EXPECT_EQ(dpmi_set_segment_limit(0x0F, 0), -1);
    EXPECT_EQ(dpmi_free_dos_memory_block(0x0F), -1);
    uint32_t selector = 0;
    EXPECT_EQ(dpmi_allocate_dos_memory_block(16, &selector), -1);
    // On failure too, the selector is taken from DX and last_dos_segment from AX, here 0x8022.
    EXPECT_EQ(selector, 0xEF01u);
    EXPECT_EQ(last_dos_segment, 0x8022u);
}

TEST_F(DpmiWrappersTest, DosMemoryIsAskedForInParagraphsRoundedUp) {
    answer = [](CpuRegisters& r) {
        r.set_ax(0xF123);
        r.set_dx(0x00A7);
    };
    struct Case {
        int bytes;
        uint16_t paragraphs;
    };
    // A paragraph is 16 bytes: 4096 / 16 is exactly 256, one byte more takes 257, a single byte
    // takes 1, and zero bytes ask for none.
    for (const Case c : {Case{4096, 256}, Case{4097, 257}, Case{1, 1}, Case{0, 0}}) {
        uint32_t selector = 0;
        EXPECT_EQ(dpmi_allocate_dos_memory_block(c.bytes, &selector), 0);
        EXPECT_EQ(last().ax(), 0x0100);
        EXPECT_EQ(last().bx(), c.paragraphs) << c.bytes;
        EXPECT_EQ(selector, 0x00A7u);
        // 0xF123 has its top bit set, so a sign extension would show up as 0xFFFFF123.
        EXPECT_EQ(last_dos_segment, 0xF123u); // zero-extended
    }
}

TEST_F(DpmiWrappersTest, VersionComesApartIntoItsFields) {
    // AH is the major version and AL the minor, so 0x015A comes apart into 1 and 0x5A. The upper
    // half of ECX is filled with ones to show that it does not leak into the processor field.
    answer = [](CpuRegisters& r) {
        r.set_ax(0x015A);
        r.set_bx(0x0005);
        r.ecx = 0xFFFF0004;
    };
    DpmiVersionRaw version{};
    EXPECT_EQ(dpmi_get_version(&version), 0);
    EXPECT_EQ(version.major, 1);
    EXPECT_EQ(version.minor, 0x5A);
    EXPECT_EQ(version.host_flags, 5);
    EXPECT_EQ(version.processor, 4);
}

TEST_F(DpmiWrappersTest, DescriptorAllocationHandsBackTheSelectorOrEndsTheProgram) {
    // The junk in the upper half of EAX must be dropped, and bit 15 of the selector must not be
    // taken for a sign.
    answer = [](CpuRegisters& r) { r.eax = 0xFFFF8ABC; };
    EXPECT_EQ(dpmi_allocate_ldt_descriptors(1), 0x8ABC);
    EXPECT_EQ(last().cx(), 1);

    answer = [](CpuRegisters& r) { r.set_carry(true); };
    // This wrapper does not return -1 on a carry like the ones above: it ends the program. The
    // call therefore runs inside run_until_exit, which captures the status and the message.
    const ProgramEnd end = run_until_exit([] { dpmi_allocate_ldt_descriptors(1); });
    EXPECT_TRUE(end.exited);
    EXPECT_EQ(end.status, -1);
    EXPECT_EQ(end.standard_error, "PM allocSelector failed code 1\n");
}

DpmiFreeMemoryInformation free_memory;
PROGRAM_STORAGE(free_memory);

TEST_F(DpmiWrappersTest, BlocksGoByTheDataSegmentAndTheirOffset) {
    dpmi_get_free_memory_information(&free_memory);
    EXPECT_EQ(last().ax(), 0x0500);
    // The host receives the block as ES:EDI, so ES must hold the program's data segment and EDI
    // the block's offset within it.
    EXPECT_EQ(last().es, machine().segments.ds);
    EXPECT_EQ(last().edi, near_offset(&free_memory));
}

// Static storage for the wrappers that hand the host a block.
uint8_t scratch[256];
RealModeRegisters real_mode_scratch;
const char vendor_name[] = "VENDOR";
PROGRAM_STORAGE(scratch, real_mode_scratch, vendor_name);

TEST_F(DpmiWrappersTest, EveryWrapperIssuesItsOwnFunction) {
    int i = 0;
    uint32_t u = 0;
    DpmiFarAddress far{};
    DpmiMemoryBlock block{};
    RegisterImage image{};
    // Pairs each function number with a call that should issue it. The arguments are mostly
    // placeholders, but the pointers lead to real objects because wrappers may write their out
    // arguments even on failure. Function 0x0000 is left out: with the carry set below, its
    // wrapper would end the program.
    const std::vector<std::pair<uint16_t, std::function<void()>>> wrappers = {
        {0x0001, [&] { dpmi_free_ldt_descriptor(0); }},
        {0x0002, [&] { dpmi_segment_to_descriptor(0, &i); }},
        {0x0003, [&] { dpmi_get_selector_increment_value(&i); }},
        {0x0006, [&] { dpmi_get_segment_base_address(0, &u); }},
        {0x000A, [&] { dpmi_create_alias_descriptor(0, &i); }},
        {0x000B, [&] { dpmi_get_descriptor(0, scratch); }},
        {0x000C, [&] { dpmi_set_descriptor(0, scratch); }},
        {0x000D, [&] { dpmi_allocate_specific_ldt_descriptor(0); }},
        {0x000E, [&] { dpmi_get_multiple_descriptors(1, scratch, &i); }},
        {0x000F, [&] { dpmi_set_multiple_descriptors(1, scratch, &i); }},
        {0x0101, [&] { dpmi_free_dos_memory_block(0); }},
        {0x0102, [&] { dpmi_resize_dos_memory_block(0, 16, &i); }},
        {0x0200, [&] { dpmi_get_real_mode_interrupt_vector(0x10, &far); }},
        {0x0201, [&] { dpmi_set_real_mode_interrupt_vector(0x10, &far); }},
        {0x0202, [&] { dpmi_get_processor_exception_handler_vector(0, &far); }},
        {0x0203, [&] { dpmi_set_processor_exception_handler_vector(0, &far); }},
        {0x0204, [&] { dpmi_get_protected_mode_interrupt_vector(0, &far); }},
        {0x0205, [&] { dpmi_set_protected_mode_interrupt_vector(0, &far); }},
        {0x0210, [&] { dpmi_get_extended_protected_mode_exception_handler(0, &far); }},
        {0x0211, [&] { dpmi_get_extended_real_mode_exception_handler(0, &far); }},
        {0x0212, [&] { dpmi_set_extended_protected_mode_exception_handler(0, &far); }},
        {0x0213, [&] { dpmi_set_extended_real_mode_exception_handler(0, &far); }},
        {0x0301, [&] { dpmi_call_real_mode_procedure_far(&real_mode_scratch, 0); }},
        {0x0302, [&] { dpmi_call_real_mode_procedure_iret(&real_mode_scratch, 0); }},
        {0x0303, [&] { dpmi_allocate_real_mode_callback(&far, &real_mode_scratch, &far); }},
        {0x0304, [&] { dpmi_free_real_mode_callback(&far); }},
        {0x0305, [&] { dpmi_get_state_save_restore_addresses(&i, &far, &far); }},
        {0x0306, [&] { dpmi_get_raw_mode_switch_addresses(&far, &far); }},
        {0x0401, [&] { dpmi_get_capabilities(&i, scratch); }},
        {0x0501, [&] { dpmi_allocate_memory_block(&block); }},
        {0x0502, [&] { dpmi_free_memory_block(0); }},
        {0x0503, [&] { dpmi_resize_memory_block(&block); }},
        {0x0504, [&] { dpmi_allocate_linear_memory_block(&block, 1); }},
        {0x0505,
         [&] {
             // scratch is a byte array; the page attribute calls want 16-bit words, so it is
             // viewed as such here and in the two entries for 0x0506 and 0x0507.
             dpmi_resize_linear_memory_block(&block, 0, reinterpret_cast<uint16_t*>(scratch), 1);
         }},
        {0x0506, [&] { dpmi_get_page_attributes(0, 0, 1, reinterpret_cast<uint16_t*>(scratch)); }},
        {0x0507, [&] { dpmi_set_page_attributes(0, 0, 1, reinterpret_cast<uint16_t*>(scratch)); }},
        {0x0508, [&] { dpmi_map_device_in_memory_block(0, 0, 1, 0xE0000000); }},
        {0x0509, [&] { dpmi_map_conventional_memory_in_memory_block(0, 0, 1, 0xA0000); }},
        {0x050A, [&] { dpmi_get_memory_block_size_and_base(&block); }},
        {0x050B, [&] { dpmi_get_memory_information(scratch); }},
        {0x0600, [&] { dpmi_lock_linear_region(0, 1); }},
        {0x0601, [&] { dpmi_unlock_linear_region(0, 1); }},
        {0x0602, [&] { dpmi_mark_real_mode_region_pageable(0, 1); }},
        {0x0603, [&] { dpmi_relock_real_mode_region(0, 1); }},
        {0x0604, [&] { dpmi_get_page_size(&u); }},
        {0x0702, [&] { dpmi_mark_page_demand_paging_candidate(0, 1); }},
        {0x0703, [&] { dpmi_discard_page_contents(0, 1); }},
        {0x0900, [&] { dpmi_get_and_disable_virtual_interrupt_state(&i); }},
        {0x0901, [&] { dpmi_get_and_enable_virtual_interrupt_state(&i); }},
        {0x0902, [&] { dpmi_get_virtual_interrupt_state(&i); }},
        {0x0A00, [&] { dpmi_get_vendor_specific_api_entry_point(vendor_name, &far); }},
        {0x0B00, [&] { dpmi_set_debug_watchpoint(0, 4, 1, &i); }},
        {0x0B01, [&] { dpmi_clear_debug_watchpoint(0); }},
        {0x0B02, [&] { dpmi_get_state_of_debug_watchpoint(0, &i); }},
        {0x0B03, [&] { dpmi_reset_debug_watchpoint(0); }},
        {0x0C00, [&] { dpmi_install_resident_service_provider_callback(scratch); }},
        {0x0C01, [&] { dpmi_terminate_and_stay_resident(0, 16); }},
        {0x0D00, [&] { dpmi_allocate_shared_memory(scratch); }},
        {0x0D01, [&] { dpmi_free_shared_memory(0); }},
        {0x0D02, [&] { dpmi_serialize_on_shared_memory(0, 0); }},
        {0x0D03, [&] { dpmi_free_serialization_on_shared_memory(0, 0); }},
        {0x0E00, [&] { dpmi_get_coprocessor_status(&i); }},
        {0x0E01, [&] { dpmi_set_coprocessor_emulation(0); }},
        {0xEEFF, [&] { dpmi_get_extender_information(&image); }},
    };
    // Every call fails, so no wrapper goes on to work with results that this script never made up.
    answer = [](CpuRegisters& r) { r.set_carry(true); };
    for (const auto& [function, call] : wrappers) {
        // Emptied for each wrapper, so that a size of one means exactly one INT 31h. The assertion
        // also guards the access to calls[0] after it.
        calls.clear();
        call();
        ASSERT_EQ(calls.size(), 1u) << std::hex << function;
        EXPECT_EQ(calls[0].ax(), function);
    }
}

TEST_F(DpmiWrappersTest, ReleasingTheTimeSliceGoesToTheMultiplexInterrupt) {
    uint16_t seen = 0;
    // This call goes through INT 2Fh, which the fixture's recorder does not see, so the test puts
    // its own handler there. AX is noted before EAX is overwritten with the answer.
    machine().set_interrupt(0x2F, [&seen](CpuRegisters& r) {
        seen = r.ax();
        r.eax = 0x00000000;
    });
    EXPECT_EQ(release_time_slice(), 0u);
    EXPECT_EQ(seen, 0x1680);
    // An empty record shows that INT 31h was not raised along the way.
    EXPECT_TRUE(calls.empty());
}
} // namespace
