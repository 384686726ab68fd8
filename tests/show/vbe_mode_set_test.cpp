/*
 * Runs the mode-set path of the VBE layer on an emulated machine and checks the BIOS calls, the
 * DPMI calls and the globals it leaves behind. A test first describes the modes and answers of the
 * fake BIOS where the defaults don't serve, then calls start(), then vbe_init_mode or
 * vbe_map_linear_buffer. The fake BIOS and the DPMI spy log calls in order, so a test can also
 * prove that a step was skipped. Fatal errors are caught with run_until_exit.
 */
#include "show/dpmi_spy.h"
#include "show/fake_video_bios.h"
#include "show/show_test.h"
#include "vbe/vbe.h"

namespace {
using Functions = std::vector<uint16_t>;

class VbeModeSetTest : public ShowTest {
  protected:
    // The BIOS must be installed before vbe_detect, which queries it. The spy comes last, so its
    // log holds nothing from detection. A failed ASSERT here leaves only start(), not the calling
    // test.
    void start(const CardProfile& card = standard_card(), DpmiHostSettings dpmi = {}) {
        Machine& m = use_bare_machine(card, std::move(dpmi));
        bios.install(m);
        ASSERT_EQ(vbe_detect(), 1);
        spy.install(m);
    }

    uint16_t mode_set_with() const { return bios.calls_of(0x4F02).at(0).bx(); }

    FakeVideoBios bios;
    DpmiSpy spy;
};

TEST_F(VbeModeSetTest, MapsTheLinearBufferAndAsksForIt) {
    bios.modes = {{.number = 0x10F}};
    start();
    EXPECT_EQ(vbe_init_mode(0x10F), 0x0200); // the controller's version, not 1
    // 0x410F is mode 0x10F with bit 14 set, the VBE request for the linear frame buffer.
    EXPECT_EQ(mode_set_with(), 0x410F);
    EXPECT_EQ(linear_buffer_mapped, 1);
    EXPECT_EQ(vbe_status, 1);
    EXPECT_EQ(linear_buffer_base, 0xE0000000u);
    // Order matters: the descriptor is allocated and given its rights before the physical mapping,
    // and gets its base and limit only afterwards.
    EXPECT_EQ(spy.functions_besides_real_mode_calls(),
              (Functions{0x0000, 0x0009, 0x0800, 0x0007, 0x0008, 0x0006}));
    const CpuRegisters map = spy.of(0x0800).at(0).in;
    // BX:CX holds the physical address 0xE0000000, and SI:DI holds 0x003FFFFF, one less than 4 MB.
    EXPECT_EQ(map.bx(), 0xE000);
    EXPECT_EQ(map.cx(), 0x0000);
    EXPECT_EQ(map.si(), 0x003F);
    EXPECT_EQ(map.di(), 0xFFFF);

    // The selector covers the 4 MB of the buffer, and reaches the card's memory.
    const Descriptor* d = machine().descriptors().find(linear_buffer_selector);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->base, 0xE0000000u);
    EXPECT_EQ(d->byte_limit(), 0x3FFFFFu);
    EXPECT_EQ(d->access, 0x92);
    // Writing at the last offset within the limit proves base and limit together: the byte must
    // land at the end of the first 4 MB of video memory.
    machine().selector_view(linear_buffer_selector, 0x3FFFFF, 1)[0] = 0x77;
    EXPECT_EQ(machine().card().vram()[0x3FFFFF], 0x77);
}

TEST_F(VbeModeSetTest, WithoutBothAttributesNothingIsMappedAndTheShiftFollowsTheWindow) {
    struct Case {
        uint16_t attributes;
        int16_t granularity_kb;
        uint8_t shift;
    };
    // Mapping needs attribute bits 0 and 7 together; no case has both. The shift is the one for
    // which 64 >> shift equals the granularity: 64 >> 2 is 16, and 64 >> 7 is 0, so a granularity
    // of zero gives 7.
    for (const Case c : {Case{0x0080, 64, 0}, Case{0x0001, 16, 2}, Case{0x0080, 4, 4},
                         Case{0x0001, 0, 7}, Case{0x001B, 1, 6}}) {
        SCOPED_TRACE(c.granularity_kb);
        // Both logs must start empty for each case, since mode_set_with() reads the first mode set
        // logged and would otherwise return an earlier case's.
        restore_start_up_state();
        bios = FakeVideoBios{};
        spy.calls.clear();
        bios.modes = {
            {.number = 0x10F, .attributes = c.attributes, .granularity_kb = c.granularity_kb}};
        start();
        EXPECT_NE(vbe_init_mode(0x10F), 0);
        EXPECT_EQ(mode_set_with(), 0x10F);
        EXPECT_EQ(linear_buffer_mapped, 0);
        EXPECT_EQ(granularity_shift, c.shift);
        EXPECT_EQ(spy.functions_besides_real_mode_calls(), Functions{});
    }
}

TEST_F(VbeModeSetTest, TheShiftIsWorkedOutWithTheBufferMappedToo) {
    bios.modes = {{.number = 0x10F, .granularity_kb = 4}};
    start();
    EXPECT_NE(vbe_init_mode(0x10F), 0);
    EXPECT_EQ(linear_buffer_mapped, 1);
    EXPECT_EQ(granularity_shift, 4);
}

TEST_F(VbeModeSetTest, AGranularityNoBankShiftReachesRefusesTheMode) {
    // None of these equals 64 shifted right by a whole number of bits, so the mode is refused
    // before the BIOS is asked to set it.
    for (const int16_t granularity : {3, 48, 128, -64}) {
        SCOPED_TRACE(granularity);
        restore_start_up_state();
        bios = FakeVideoBios{};
        bios.modes = {{.number = 0x10F, .attributes = 0x001B, .granularity_kb = granularity}};
        start();
        EXPECT_EQ(vbe_init_mode(0x10F), 0);
        EXPECT_TRUE(bios.calls_of(0x4F02).empty());
    }
}

TEST_F(VbeModeSetTest, ReadsTheScanLineBack) {
    bios.modes = {{.number = 0x10F}};
    bios.scan_line_bytes = 1344;
    start();
    ASSERT_NE(vbe_init_mode(0x10F), 0);
    const auto scan_line = bios.calls_of(0x4F06);
    ASSERT_EQ(scan_line.size(), 2u);
    // BX 0 sets the line length in pixels, BX 1 reads it back; the 1344 bytes read replace the
    // pitch from the mode query.
    EXPECT_EQ(scan_line[0].bx(), 0x0000);
    EXPECT_EQ(scan_line[0].cx(), 320);
    EXPECT_EQ(scan_line[1].bx(), 0x0001);
    EXPECT_EQ(mode_info.BytesPerScanLine, 1344);
}

TEST_F(VbeModeSetTest, AReadBackOfZeroKeepsTheQueriedPitch) {
    bios.modes = {{.number = 0x10F, .width = 320}};
    bios.scan_line_bytes = 0;
    start();
    ASSERT_NE(vbe_init_mode(0x10F), 0);
    // 1280 is 320 pixels of 4 bytes, the pitch from the mode query.
    EXPECT_EQ(mode_info.BytesPerScanLine, 1280);
}

TEST_F(VbeModeSetTest, StatusTwoAfterTheSetEndsTheScanLineSequence) {
    bios.modes = {{.number = 0x10F}};
    // AL is not 0x4F here, so the read-back is skipped and its 1344 never reaches mode_info, yet
    // the mode set still succeeds.
    bios.scan_line_set_answer = 0x0002;
    bios.scan_line_bytes = 1344;
    start();
    ASSERT_NE(vbe_init_mode(0x10F), 0);
    EXPECT_EQ(bios.calls_of(0x4F06).size(), 1u);
    EXPECT_EQ(mode_info.BytesPerScanLine, 1280);
}

TEST_F(VbeModeSetTest, AFailedModeSetKeepsTheMapping) {
    bios.modes = {{.number = 0x10F}};
    bios.set_mode_answer = 0x014F;
    start();
    EXPECT_EQ(vbe_init_mode(0x10F), 0);
    // The buffer is mapped before the mode is set, so a refused set leaves the mapping in place,
    // with no 0x0801 call to release it.
    EXPECT_TRUE(bios.calls_of(0x4F06).empty());
    EXPECT_EQ(linear_buffer_mapped, 1);
    EXPECT_TRUE(spy.of(0x0801).empty());
}

TEST_F(VbeModeSetTest, ModeZeroIsImpossibleWhenTheBiosDescribesIt) {
    bios.modes = {{.number = 0,
                   .width = 40,
                   .height = 25,
                   .bits_per_pixel = 4,
                   .attributes = 0x000F,
                   .granularity_kb = 0}};
    start();
    const ProgramEnd end = run_until_exit([] { vbe_init_mode(0); });
    EXPECT_TRUE(end.exited);
    EXPECT_EQ(end.status, -1);
    EXPECT_EQ(end.standard_error, "Impossible code 0\n");
    EXPECT_EQ(bios.calls.back().ax(), 0x0003); // text mode first
    EXPECT_TRUE(bios.calls_of(0x4F02).empty());
}

TEST_F(VbeModeSetTest, ModeZeroFailsQuietlyWhenTheBiosDoesNot) {
    start();
    EXPECT_EQ(vbe_init_mode(0), 0);
}

TEST_F(VbeModeSetTest, FailuresOfTheMappingEndTheProgram) {
    struct Case {
        uint16_t failing;
        const char* line;
    };
    // The cases follow the order of the DPMI calls. The last code is the physical address printed
    // as a signed 32-bit number: 0xE0000000 gives -536870912.
    for (const Case c : {Case{0x0000, "PM allocSelector failed code 1\n"},
                         Case{0x0009, "PM right failed code 8\n"},
                         Case{0x0800, "Cannot remap address code -536870912\n"}}) {
        SCOPED_TRACE(c.line);
        restore_start_up_state();
        bios = FakeVideoBios{};
        bios.modes = {{.number = 0x10F}};
        start(standard_card(), DpmiHostSettings{{c.failing}});
        testing::internal::CaptureStdout();
        const ProgramEnd end = run_until_exit([] { vbe_init_mode(0x10F); });
        // The message must go to standard error alone. Collecting the capture also ends it, which
        // the next case needs before starting its own.
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        EXPECT_TRUE(end.exited);
        EXPECT_EQ(end.status, -1);
        EXPECT_EQ(end.standard_error, c.line);
        EXPECT_EQ(bios.calls.back().ax(), 0x0003);
    }
}

TEST_F(VbeModeSetTest, APhysicalAddressWithNothingBehindItCannotBeRemapped) {
    CardProfile card = standard_card();
    // The card decodes no linear buffer while the BIOS still reports one at 0xF0000000, so the
    // mapping itself fails.
    card.linear_buffer_address = 0;
    bios.modes = {{.number = 0x10F, .linear_buffer = 0xF0000000}};
    start(card);
    const ProgramEnd end = run_until_exit([] { vbe_init_mode(0x10F); });
    EXPECT_EQ(end.standard_error, "Cannot remap address code -268435456\n");
}

TEST_F(VbeModeSetTest, MappingAgainReleasesTheEarlierMappingAndDescriptor) {
    start();
    uint16_t first = 0;
    uint16_t second = 0;
    vbe_map_linear_buffer(0xE0000000, &first);
    vbe_map_linear_buffer(0xE0000000, &second);
    // Even for the same address, the second call gives back the first mapping and its descriptor;
    // the new selector must still reach video memory afterwards.
    const auto released = spy.of(0x0801);
    ASSERT_EQ(released.size(), 1u);
    EXPECT_EQ(released[0].in.bx(), 0xE000);
    EXPECT_EQ(released[0].in.cx(), 0x0000);
    EXPECT_FALSE(released[0].out.carry());
    const auto freed = spy.of(0x0001);
    ASSERT_EQ(freed.size(), 1u);
    EXPECT_EQ(freed[0].in.bx(), first);
    EXPECT_FALSE(freed[0].out.carry());
    EXPECT_EQ(linear_buffer_record.selector, second);
    EXPECT_EQ(machine().selector_view(second, 0, 4), machine().card().vram());
}
} // namespace
