// The watcher's controls: a pause stops the emulated PC's time and resumes it where it stood, a
// step lets exactly one retrace begin, a fast run goes on virtual time to the first scan-out to
// be shown; and the overlays that say so.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "host/image/bitmap_font.h"
#include "host/image/playback_overlay.h"
#include "host/playback/playback_controls.h"
#include "platform/video_card.h"

namespace {
// The front end's clock, moved by the test as the wall clock would move.
class ManualClock final : public Clock {
  public:
    int64_t now() override { return now_; }
    void wait_until(int64_t dots) override { now_ = std::max(now_, dots); }
    int64_t now_ = 0;
};

// Thrown by `idle` to show that the PC would now wait for the watcher.
struct WaitsForTheWatcher {};

// As the card is polled: wait for each change of the retrace state in turn, counting the
// retraces that begin, until the PC would have to wait for the watcher.
int retraces_begun_before_the_clock_stands(PlaybackClock& clock) {
    int begun = 0;
    try {
        for (int i = 0; i < 1000; ++i) {
            const int64_t next = next_retrace_change(clock.now());
            clock.wait_until(next);
            begun += in_vertical_retrace(next) && !in_vertical_retrace(next - 1);
        }
    } catch (const WaitsForTheWatcher&) {
    }
    return begun;
}
} // namespace

class PlaybackClockTest : public testing::Test {
  protected:
    PlaybackClockTest()
        : paced_(new ManualClock), clock_(std::unique_ptr<Clock>(paced_), [this] {
              ++idles_;
              if (on_idle_) {
                  on_idle_();
              } else {
                  throw WaitsForTheWatcher{};
              }
          }) {}

    ManualClock* paced_;
    PlaybackClock clock_;
    int idles_ = 0;
    std::function<void()> on_idle_;
};

TEST_F(PlaybackClockTest, PausedTimeStandsAndGoesOnFromThereOnResume) {
    paced_->now_ = 1'000'000;
    clock_.pause();
    paced_->now_ = 90'000'000; // the wall clock goes on meanwhile
    EXPECT_EQ(clock_.now(), 1'000'000);
    // A wait for later keeps asking the watcher until the clock is resumed.
    on_idle_ = [this] {
        if (idles_ == 3) {
            clock_.resume();
        }
    };
    clock_.wait_until(1'500'000);
    EXPECT_EQ(idles_, 3);
    EXPECT_EQ(clock_.now(), 1'500'000); // no time was skipped
    paced_->now_ += 700;
    EXPECT_EQ(clock_.now(), 1'500'700);
}

TEST_F(PlaybackClockTest, EachStepLetsExactlyOneRetraceBegin) {
    paced_->now_ = retrace_start(5) + 1234; // paused between two retraces
    clock_.pause();
    EXPECT_EQ(retraces_begun_before_the_clock_stands(clock_), 0);
    clock_.step();
    EXPECT_EQ(retraces_begun_before_the_clock_stands(clock_), 1);
    EXPECT_EQ(clock_.now(), retrace_start(6));
    clock_.step();
    clock_.step(); // two steps before the PC gets to wait: two retraces
    EXPECT_EQ(retraces_begun_before_the_clock_stands(clock_), 2);
    EXPECT_EQ(clock_.now(), retrace_start(8));
}

TEST_F(PlaybackClockTest, AFastRunGoesOnVirtualTimeThenInStepWithThePacedClock) {
    paced_->now_ = 500;
    clock_.run_fast();
    clock_.wait_until(retrace_start(2000));
    EXPECT_EQ(clock_.now(), retrace_start(2000));
    EXPECT_EQ(paced_->now_, 500); // nothing waited for the wall clock
    clock_.end_fast_run();
    paced_->now_ += 100;
    EXPECT_EQ(clock_.now(), retrace_start(2000) + 100);
}

TEST_F(PlaybackClockTest, ARestartBeginsAtZeroAndStaysPaused) {
    paced_->now_ = 5'000'000;
    clock_.restart();
    // The new machine is being built: its time starts when it first looks.
    paced_->now_ += 300'000;
    EXPECT_EQ(clock_.now(), 0);
    paced_->now_ += 100;
    EXPECT_EQ(clock_.now(), 100);
    clock_.restart();
    paced_->now_ += 300'000;
    EXPECT_EQ(clock_.now(), 0);
    clock_.pause();
    paced_->now_ += 9'000;
    clock_.restart();
    EXPECT_TRUE(clock_.paused());
    EXPECT_EQ(clock_.now(), 0);
}

// The speed shortens or stretches the waits only: the PC's own work takes what it takes, so the
// PC sees the retraces it would see at speed 1.
TEST_F(PlaybackClockTest, AtASpeedTheWaitsTakeTheirTimeOverTheSpeedAndTheWorkItsOwn) {
    clock_.set_speed(2.0);
    clock_.wait_until(1000);
    EXPECT_EQ(paced_->now_, 500);
    EXPECT_EQ(clock_.now(), 1000);
    paced_->now_ += 100; // the PC works
    EXPECT_EQ(clock_.now(), 1100);
    clock_.wait_until(2100);
    EXPECT_EQ(paced_->now_, 1100);
    EXPECT_EQ(clock_.now(), 2100);
    clock_.set_speed(0.25);
    clock_.wait_until(2200);
    EXPECT_EQ(paced_->now_, 1500);
    EXPECT_EQ(clock_.now(), 2200);
    // Paused, the speed changes nothing: time stands.
    clock_.pause();
    paced_->now_ += 10'000;
    EXPECT_EQ(clock_.now(), 2200);
}

class PlaybackControlsTest : public PlaybackClockTest {};

TEST_F(PlaybackControlsTest, ASeekShowsNothingBeforeItsScanOutAndPausesThereWhenAsked) {
    PlaybackControls controls(clock_, {2000, true, {}});
    EXPECT_TRUE(clock_.fast());
    EXPECT_FALSE(controls.reached(0));
    EXPECT_FALSE(controls.reached(1999));
    EXPECT_TRUE(controls.reached(2000));
    EXPECT_FALSE(clock_.fast());
    EXPECT_TRUE(clock_.paused());
    EXPECT_TRUE(controls.overlaid());
}

TEST_F(PlaybackControlsTest, KeysPauseStepAndResumeAndAKeyForTheShowResumesIt) {
    PlaybackControls controls(clock_, {std::nullopt, false, {}});
    EXPECT_TRUE(controls.reached(0));
    EXPECT_FALSE(controls.overlaid());
    // A step while running only stops the show, where it is.
    EXPECT_TRUE(controls.act(Hotkey::step));
    EXPECT_TRUE(clock_.paused());
    EXPECT_EQ(retraces_begun_before_the_clock_stands(clock_), 0);
    EXPECT_FALSE(controls.act(Hotkey::step));
    EXPECT_EQ(retraces_begun_before_the_clock_stands(clock_), 1);
    EXPECT_TRUE(controls.act(Hotkey::pause));
    EXPECT_FALSE(clock_.paused());
    EXPECT_TRUE(controls.act(Hotkey::help));
    EXPECT_TRUE(controls.overlaid());
    EXPECT_TRUE(controls.act(Hotkey::pause));
    EXPECT_TRUE(controls.key_for_show());
    EXPECT_FALSE(clock_.paused());
    EXPECT_FALSE(controls.overlaid());
    EXPECT_FALSE(controls.act(Hotkey::screenshot)); // the front end's business
}

TEST(PlaybackOverlay, TheStatusLineTakesOnlyTheBottomRows) {
    Picture picture{320, 200, std::vector<uint32_t>(320 * 200, 0x808080)};
    const Picture before = picture;
    draw_status_line(picture, 2000);
    int changed_above = 0;
    int lit_text = 0;
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) {
            if (y < 200 - STATUS_LINE_ROWS) {
                changed_above += picture.at(x, y) != before.at(x, y);
            } else {
                lit_text += picture.at(x, y) == 0xFFFFFF;
            }
        }
    }
    EXPECT_EQ(changed_above, 0);
    EXPECT_GT(lit_text, 50);
}

// A character the font lacks is left blank: every one the key list writes must draw.
TEST(KeyList, EveryCharacterItWritesHasAGlyph) {
    for (const HotkeyHelp& help : hotkey_help()) {
        for (const std::string_view text : {help.keys, help.meaning}) {
            for (const char c : text) {
                if (c == ' ') {
                    continue;
                }
                Picture cell{GLYPH_WIDTH, GLYPH_HEIGHT,
                             std::vector<uint32_t>(GLYPH_WIDTH * GLYPH_HEIGHT, 0)};
                draw_text(cell, 0, 0, std::string_view(&c, 1), 0xFFFFFF, 1);
                EXPECT_TRUE(std::any_of(cell.pixels.begin(), cell.pixels.end(),
                                        [](uint32_t pixel) { return pixel != 0; }))
                    << "'" << c << "' in " << text;
            }
        }
    }
}
