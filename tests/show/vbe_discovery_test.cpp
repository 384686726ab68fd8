/*
 * Tests how the VBE layer finds a controller and a display mode, against a fake video BIOS that
 * records its calls. Each test describes the BIOS through the fake's fields, calls vbe_detect,
 * vbe_find_mode or vbe_get_mode_info, and then checks the result, the globals vbe_info, mode_info
 * and vbe_status, and the recorded requests.
 */
#include <cstring>

#include "dpmi/transfer_buffer.h"
#include "show/fake_video_bios.h"
#include "show/show_test.h"
#include "vbe/vbe.h"

namespace {
class VbeDiscoveryTest : public ShowTest {
  protected:
    // The base set-up restores the globals first. The bare machine has no video BIOS of its own,
    // so the fake one answers interrupt 10h.
    void SetUp() override {
        ShowTest::SetUp();
        bios.install(use_bare_machine(standard_card()));
    }

    static bool all_zero(const void* block, size_t bytes) {
        const auto* p = static_cast<const uint8_t*>(block);
        for (size_t i = 0; i < bytes; ++i) {
            if (p[i] != 0) {
                return false;
            }
        }
        return true;
    }

    // The mode numbers asked about through function 4F01h, in call order, which shows where a
    // search began and stopped.
    std::vector<uint16_t> queried_modes() const {
        std::vector<uint16_t> numbers;
        for (const CpuRegisters& r : bios.calls_of(0x4F01)) {
            numbers.push_back(r.cx());
        }
        return numbers;
    }

    FakeVideoBios bios;
};

TEST_F(VbeDiscoveryTest, DetectsAControllerThatAnswersWithVesa) {
    EXPECT_EQ(vbe_detect(), 1);
    EXPECT_EQ(std::memcmp(vbe_info.VbeSignature, "VESA", 4), 0);
    EXPECT_EQ(vbe_info.VbeVersion, 0x0200);
    // The BIOS was asked for the VBE 2.0 block, in the transfer buffer at ES:0000.
    const CpuRegisters& call = bios.calls.at(0);
    EXPECT_EQ(call.ax(), 0x4F00);
    EXPECT_EQ(call.di(), 0);
    EXPECT_EQ(call.es, DosTransferBuffer.segment);
    EXPECT_NE(DosTransferBuffer.selector, 0u);
    EXPECT_STREQ(bios.signature_given, "VBE2");
}

TEST_F(VbeDiscoveryTest, ASignatureLeftAtVbe2MeansNoController) {
    // The caller puts "VBE2" in the block and a controller is to overwrite it with "VESA"; an
    // answer that leaves it counts as none.
    bios.writes_signature = false;
    EXPECT_EQ(vbe_detect(), 0);
    EXPECT_TRUE(all_zero(&vbe_info, sizeof vbe_info));
    EXPECT_EQ(vbe_status, 2);
}

TEST_F(VbeDiscoveryTest, NoAnswerLeavesTheStatusAlone) {
    bios.vbe_present = false;
    // A value set beforehand tells an untouched status from one that was written.
    vbe_status = 1;
    EXPECT_EQ(vbe_detect(), 0);
    EXPECT_EQ(vbe_status, 1);
}

TEST_F(VbeDiscoveryTest, TheLowestMatchingNumberWins) {
    bios.modes = {{.number = 0x150, .granularity_kb = 16}, {.number = 0x180}};
    EXPECT_EQ(vbe_find_mode(320, 200, 32), 0x150);
    EXPECT_EQ(mode_info.WinGranularity, 16); // the block of the mode that was returned
    // The search stops at the match: 0x100 to 0x150 inclusive is 0x51 queries, and 0x180 is never
    // asked about.
    ASSERT_EQ(queried_modes().size(), 0x51u);
    EXPECT_EQ(queried_modes().front(), 0x100);
    EXPECT_EQ(queried_modes().back(), 0x150);
}

TEST_F(VbeDiscoveryTest, SearchesUpToAndIncluding200h) {
    bios.modes = {{.number = 0x200}, {.number = 0x201}};
    EXPECT_EQ(vbe_find_mode(320, 200, 32), 0x200);
    const std::vector<uint16_t> asked = queried_modes();
    // 0x100 to 0x200 inclusive is 257 modes, so 0x201 stays out of reach even though it would
    // match.
    ASSERT_EQ(asked.size(), 257u);
    for (size_t i = 0; i < asked.size(); ++i) {
        ASSERT_EQ(asked[i], 0x100 + i);
    }
}

TEST_F(VbeDiscoveryTest, SkipsFailedQueriesAndOtherDepths) {
    // Each of the first four modes differs from the wanted one in a single respect, so dropping
    // any one check would return a lower number than 0x160.
    bios.modes = {{.number = 0x110, .query_fails = true},
                  {.number = 0x120, .bits_per_pixel = 24},
                  {.number = 0x130, .width = 640},
                  {.number = 0x140, .height = 240},
                  {.number = 0x160}};
    EXPECT_EQ(vbe_find_mode(320, 200, 32), 0x160);
}

TEST_F(VbeDiscoveryTest, NoMatchLeavesAnEmptyModeRecord) {
    bios.modes = {{.number = 0x120, .bits_per_pixel = 24}, {.number = 0x1FF, .width = 640}};
    EXPECT_EQ(vbe_find_mode(320, 200, 32), 0);
    // The BIOS described other modes along the way, yet nothing of them may remain once the search
    // fails.
    EXPECT_TRUE(all_zero(&mode_info, sizeof mode_info));
}

TEST_F(VbeDiscoveryTest, ModeQueryReportsTheBiosVerdict) {
    bios.modes = {{.number = 0x10F}, {.number = 0x110, .query_fails = true}};
    EXPECT_EQ(vbe_get_mode_info(0x10F), 1);
    EXPECT_EQ(mode_info.XResolution, 320);
    EXPECT_EQ(vbe_get_mode_info(0x110), 0);
    // The record alone does not show success: a failed query can still fill it, so callers must go
    // by the return value. For 0x111, which the BIOS does not have, the record ends up zeroed and
    // keeps nothing of the previous mode.
    EXPECT_EQ(mode_info.XResolution, 320); // what the BIOS wrote is kept
    EXPECT_EQ(vbe_get_mode_info(0x111), 0);
    EXPECT_TRUE(all_zero(&mode_info, sizeof mode_info));
}
} // namespace
