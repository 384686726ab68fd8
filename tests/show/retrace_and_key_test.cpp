/*
 * Tests the wait for the vertical retrace and the key check on a PC whose clock the tests read in
 * dots. Retraces count from 0, and a wait returns at the end of one, which fixes both the expected
 * times and the moment a scheduled key can be seen.
 */
#include <gtest/gtest.h>

#include "host/input/keys.h"
#include "support/test_pc.h"
#include "video/presentation.h"

TEST(RetraceWait, ReturnsAtTheEndOfTheNextRetrace) {
    TestPc pc;
    Clock& clock = pc.machine->clock();
    // Each wait begins exactly where the last one ended, so it must run on to the next retrace and
    // not return at once.
    for (int64_t expected = 0; expected < 3; ++expected) {
        wait_vertical_retrace();
        EXPECT_EQ(clock.now(), retrace_start(expected) + (RETRACE_END_DOT - RETRACE_START_DOT));
    }
    EXPECT_EQ(pc.machine->card().retraces_begun(), 3);
}

TEST(RetraceWait, CalledDuringARetraceReturnsWhenThatOneEnds) {
    TestPc pc;
    Clock& clock = pc.machine->clock();
    clock.wait_until(retrace_start(5) + 100);
    wait_vertical_retrace();
    EXPECT_EQ(clock.now(), retrace_start(5) + (RETRACE_END_DOT - RETRACE_START_DOT));
}

TEST(RetraceTiming, IsThatOfAVgaDisplayAt70Hz) {
    EXPECT_NEAR(double(DOT_CLOCK_HZ) / DOTS_PER_FRAME, 70.086, 0.0005);
    EXPECT_EQ(RETRACE_END_DOT - RETRACE_START_DOT, 2 * DOTS_PER_LINE);
}

TEST(KeyPressed, SeesAStruckKeyOnEveryCallUntilItIsRead) {
    TestPc pc;
    EXPECT_EQ(key_pressed(), 0);
    pc.machine->keyboard().strike(bios_key_for_character('a'));
    for (int call = 0; call < 3; ++call) {
        // Checking does not take the key out of the keyboard; only the read below does.
        EXPECT_EQ(key_pressed(), -1);
    }
    EXPECT_EQ(pc.machine->keyboard().read(), bios_key_for_character('a'));
    EXPECT_EQ(key_pressed(), 0);
}

TEST(KeyPressed, AKeyScheduledForARetraceArrivesAsItBegins) {
    TestPc pc;
    pc.machine->strike_key_at_retrace(2, BIOS_KEY_SPACE);
    wait_vertical_retrace();
    wait_vertical_retrace();
    // Two waits end retraces 0 and 1; the key is due at retrace 2, which the third wait passes
    // through.
    EXPECT_EQ(key_pressed(), 0);
    wait_vertical_retrace();
    EXPECT_NE(key_pressed(), 0);
}
