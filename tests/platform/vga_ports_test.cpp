// The VGA ports as the program reaches them, on the native PC and with a ROM BIOS's card, whose
// registers the ROM's own port accesses reach too.
#include <gtest/gtest.h>

#include <memory>

#include "platform/dispi_card.h"
#include "platform/pc.h"

namespace {
struct Pc {
    const char* name;
    bool with_rom_card;
};

class VgaPortsTest : public ::testing::TestWithParam<Pc> {
  protected:
    void SetUp() override {
        if (GetParam().with_rom_card) {
            rom_card_ = std::make_unique<DispiCard>(*machine_);
        }
    }

    std::unique_ptr<Machine> machine_ = make_pc(standard_card());
    std::unique_ptr<DispiCard> rom_card_;
};

TEST_P(VgaPortsTest, TheDacTakesAndGivesColoursInThreeSteps) {
    Machine& m = *machine_;
    m.port_out(0x3C8, 7);
    for (const uint8_t v : {0x11, 0x22, 0xFF, 0x01}) { // 6 bits each: 0xFF keeps 0x3F
        m.port_out(0x3C9, v);
    }
    EXPECT_EQ(m.port_in(0x3C8), 8); // one whole entry written, the next begun
    const uint8_t expected[] = {0x11, 0x22, 0x3F, 0x01};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(m.card().dac[7 * 3 + i], expected[i]) << i;
    }
    m.port_out(0x3C7, 7);
    for (const uint8_t v : expected) {
        EXPECT_EQ(m.port_in(0x3C9), v);
    }
    if (rom_card_) {
        rom_card_->port_out(0x3C7, 7, 1);
        EXPECT_EQ(rom_card_->port_in(0x3C9, 1), 0x11); // the ROM reads the same DAC
    }
}

TEST_P(VgaPortsTest, InputStatusPutsTheAttributeControllerBackToAnIndex) {
    Machine& m = *machine_;
    m.port_out(0x3C0, 0x12); // index
    m.port_out(0x3C0, 0x34); // data
    m.port_out(0x3C0, 0x13); // index, then the program reads input status 1
    static_cast<void>(m.port_in(0x3DA));
    m.port_out(0x3C0, 0x12); // an index again, not data for 13h
    EXPECT_EQ(m.port_in(0x3C0), 0x12);
    EXPECT_EQ(m.port_in(0x3C1), 0x34);
    const uint8_t before = m.port_in(0x3DA);
    EXPECT_NE(m.port_in(0x3DA), before); // the program's read waits for the next change
}

INSTANTIATE_TEST_SUITE_P(Pcs, VgaPortsTest,
                         ::testing::Values(Pc{"Native", false}, Pc{"RomCard", true}),
                         [](const auto& info) { return std::string(info.param.name); });
} // namespace
