#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "host/input/keys.h"
#include "support/test_pc.h"
#include "video/frame_buffer.h"
#include "video/play_frames.h"
#include "video/presentation.h"

namespace {
// What the PC saw, one letter an event: W a retrace wait (its port reads), K the key check,
// S the scene step, P a bank selection.
std::string events;

void note(char event) {
    if (event == 'W' && !events.empty() && events.back() == 'W') {
        return;
    }
    events += event;
}

void record_events(Machine& machine) {
    events.clear();
    machine.set_port_reader(0x3DA, [status = machine.port_reader(0x3DA)] {
        note('W');
        return status();
    });
    machine.set_interrupt(0x21, [next = machine.interrupt_service(0x21)](CpuRegisters& r) {
        note('K');
        next(r);
    });
    machine.set_interrupt(0x10, [next = machine.interrupt_service(0x10)](CpuRegisters& r) {
        if (r.ax() == 0x4F05) {
            note('P');
        }
        next(r);
    });
}

void draw_white_dot() {
    note('S');
    FrameBuffer[100 * SCREEN_WIDTH + 100] = 0xFFFFFF;
}

void enter_32_bit_mode(Machine& machine) {
    CpuRegisters r;
    r.set_ax(0x4F02);
    r.set_bx(0x10F);
    machine.interrupt(0x10, r);
}

std::string repeat(const std::string& text, int times) {
    std::string all;
    for (int i = 0; i < times; ++i) {
        all += text;
    }
    return all;
}
} // namespace

TEST(PlayFrames, WaitsChecksStepsPresentsThenBlursUpToTheLimit) {
    TestPc pc;
    enter_32_bit_mode(*pc.machine);
    std::memset(FrameBuffer, 0, sizeof FrameBuffer);
    record_events(*pc.machine);
    play_frames(draw_white_dot, 3);
    EXPECT_EQ(events, repeat("WKSPPPPP", 3));
    // The display got the frame as drawn, the buffer keeps it blurred for the next one.
    uint32_t shown = 0;
    std::memcpy(&shown, pc.machine->card().vram() + (100 * SCREEN_WIDTH + 100) * 4, 4);
    EXPECT_EQ(shown, 0xFFFFFFu);
    EXPECT_NE(FrameBuffer[100 * SCREEN_WIDTH + 100], 0xFFFFFFu);
    EXPECT_NE(FrameBuffer[100 * SCREEN_WIDTH + 101], 0u);
}

TEST(PlayFrames, AWaitingKeyEndsTheSceneRightAfterTheWait) {
    TestPc pc;
    enter_32_bit_mode(*pc.machine);
    pc.machine->strike_key_at_retrace(2, BIOS_KEY_SPACE);
    record_events(*pc.machine);
    play_frames(draw_white_dot, 550);
    EXPECT_EQ(events, repeat("WKSPPPPP", 2) + "WK");
}
