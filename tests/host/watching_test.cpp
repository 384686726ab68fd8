// The watcher every front end shares: it acts on a view's events in the order they came, after
// the view has handed them back, shows nothing before the first scan-out to be shown, and gives
// the file hotkeys the scan-out on the screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <numeric>
#include <string>
#include <utility>
#include <vector>

#include "host/core/show_length.h"
#include "host/image/control_bar_layer.h"
#include "host/input/keys.h"
#include "host/playback/show_passes.h"
#include "host/playback/watching.h"

namespace {
class ManualClock final : public Clock {
  public:
    int64_t now() override { return now_; }
    void wait_until(int64_t dots) override { now_ = std::max(now_, dots); }
    int64_t now_ = 0;
};

// A view that hands back the events it is given and notes what it is shown.
class FakeView final : public View {
  public:
    void show(const ScanOut& picture) override {
        shown.push_back(picture.index);
        top_left.push_back(picture.pixels[0]);
        last_bottom_row.assign(picture.pixels + (picture.height - 1) * picture.width,
                               picture.pixels + picture.height * picture.width);
        last_pixels.assign(picture.pixels, picture.pixels + picture.height * picture.width);
        kept = picture;
    }
    void take_events(std::vector<ViewEvent>& events) override {
        events.insert(events.end(), waiting.begin(), waiting.end());
        waiting.clear();
    }
    std::span<const Hotkey> hotkeys() const override { return {}; }
    void wait_until_shown() override { waited_after.push_back(shown.back()); }
    PixelSize overlay_size() const override { return overlay; }
    void show_overlay(const OverlayLayer* given) override { layer = given; }

    PixelSize overlay; // none unless a test gives it one
    const OverlayLayer* layer = nullptr;
    std::vector<ViewEvent> waiting;
    std::vector<int64_t> shown;
    std::vector<uint32_t> top_left; // of each picture shown
    std::vector<uint32_t> last_bottom_row;
    std::vector<uint32_t> last_pixels;
    std::vector<int64_t> waited_after;
    ScanOut kept; // the last picture shown, its pixels not copied
};

class FakeFiles final : public WatchingFiles {
  public:
    void save_screenshot(int64_t index, const Picture& picture) override {
        screenshots.push_back(index);
        saved_pixels = picture.pixels;
        note = "saved";
    }
    void toggle_recording(int64_t index, const Picture& /*picture*/) override {
        recordings.push_back(index);
        going = !going;
    }
    bool recording() const override { return going; }
    std::string take_note() override { return std::exchange(note, {}); }
    void take(const ScanOut& picture) override { taken.push_back(picture.index); }

    std::vector<int64_t> screenshots;
    std::vector<uint32_t> saved_pixels;
    std::vector<int64_t> recordings;
    std::vector<int64_t> taken;
    bool going = false;
    std::string note; // for the next screenshot
};

constexpr int WIDTH = 320;
constexpr int HEIGHT = 200;

struct Watched {
    explicit Watched(PlaybackSettings playback = {})
        : paced(new ManualClock), watching(
                                      playback, std::unique_ptr<Clock>(paced), [] {}, view, &files),
          clock(watching.clock_for_pass()), picture(WIDTH * HEIGHT, 0x123456) {}

    void take(int64_t index) { watching.take({index, WIDTH, HEIGHT, picture.data()}); }
    // Scan-outs `first` to `last`, each picture its own (its pixels are its number).
    void take_own(int64_t first, int64_t last) {
        for (int64_t index = first; index <= last; ++index) {
            std::fill(picture.begin(), picture.end(), static_cast<uint32_t>(index));
            take(index);
        }
    }
    // Time stands when the PC's clock does not follow the front end's.
    bool paused() {
        const int64_t before = clock->now();
        paced->now_ += 1000;
        return clock->now() == before;
    }

    ManualClock* paced;
    FakeView view;
    FakeFiles files;
    Watching watching;
    std::unique_ptr<Clock> clock;
    std::vector<uint32_t> picture;
};

ViewEvent key(uint16_t word) {
    return {ViewEvent::Kind::key, word};
}
ViewEvent hotkey(Hotkey which) {
    return {ViewEvent::Kind::hotkey, 0, which};
}
const ViewEvent CLOSED{ViewEvent::Kind::closed};

struct EventsCase {
    const char* name;
    std::vector<ViewEvent> events;
    std::vector<uint16_t> keys; // as the emulated keyboard holds them after
    bool paused;
};

TEST(Watching, ActsOnTheViewsEventsInTheOrderTheyCame) {
    const EventsCase cases[] = {
        {"KeysInOrder", {key(BIOS_KEY_SPACE), key(0x1E61)}, {BIOS_KEY_SPACE, 0x1E61}, false},
        {"PauseAfterAKeyStands",
         {key(BIOS_KEY_SPACE), hotkey(Hotkey::pause)},
         {BIOS_KEY_SPACE},
         true},
        {"KeyAfterAPauseResumes",
         {hotkey(Hotkey::pause), key(BIOS_KEY_SPACE)},
         {BIOS_KEY_SPACE},
         false},
        {"ClosedStrikesEscape", {hotkey(Hotkey::pause), CLOSED}, {BIOS_KEY_ESCAPE}, false},
    };
    for (const EventsCase& test : cases) {
        Watched watched;
        watched.take(0);
        Keyboard keyboard;
        watched.view.waiting = test.events;
        watched.watching.take_events(&keyboard);
        std::vector<uint16_t> keys;
        while (keyboard.waiting()) {
            keys.push_back(keyboard.read());
        }
        EXPECT_EQ(keys, test.keys) << test.name;
        EXPECT_EQ(watched.paused(), test.paused) << test.name;
        // Paused, the view is shown the picture again with the status line over its bottom.
        const bool overlaid =
            std::any_of(watched.view.last_bottom_row.begin(), watched.view.last_bottom_row.end(),
                        [](uint32_t pixel) { return pixel != 0x123456; });
        EXPECT_EQ(overlaid, test.paused) << test.name;
    }
}

TEST(Watching, ShowsNothingBeforeTheSeekAndWaitsUntilItsFirstPictureIsShown) {
    PlaybackSettings playback;
    playback.seek = 3;
    Watched watched(playback);
    Keyboard keyboard;
    for (int64_t index = 0; index < 5; ++index) {
        watched.take(index);
        if (index == 1) {
            // A pause during the run ahead shows no scan-out before the one sought.
            watched.view.waiting = {hotkey(Hotkey::pause), hotkey(Hotkey::pause)};
            watched.watching.take_events(&keyboard);
        }
    }
    EXPECT_EQ(watched.view.shown, (std::vector<int64_t>{3, 4}));
    EXPECT_EQ(watched.view.waited_after, (std::vector<int64_t>{3}));
    EXPECT_EQ(watched.files.taken, (std::vector<int64_t>{0, 1, 2, 3, 4}));
}

// A view may keep the pixels it is shown until the next show: they are the watcher's, not the
// card's, whose memory goes on changing; the pictures kept for seeks back stay each its own.
TEST(Watching, AViewKeepsThePixelsItIsShownUntilTheNextShow) {
    Watched watched;
    Keyboard keyboard;
    for (int64_t index = 0; index <= 100; ++index) {
        std::fill(watched.picture.begin(), watched.picture.end(), static_cast<uint32_t>(index));
        watched.take(index);
        std::fill(watched.picture.begin(), watched.picture.end(), 0xDEADu);
        ASSERT_EQ(watched.view.kept.index, index);
        ASSERT_EQ(watched.view.kept.pixels[WIDTH * HEIGHT - 1], static_cast<uint32_t>(index));
    }
    watched.view.waiting = {hotkey(Hotkey::pause), hotkey(Hotkey::step_back)};
    EXPECT_THROW(watched.watching.take_events(&keyboard), ReplayFrom);
    EXPECT_EQ(watched.view.kept.index, 99);
    EXPECT_EQ(watched.view.kept.pixels[0], 99u);
    watched.view.waiting = {hotkey(Hotkey::back_second)}; // on from the seek under way
    watched.watching.take_events(&keyboard);
    EXPECT_EQ(watched.view.kept.pixels[0], 29u);
}

TEST(Watching, TheFileHotkeysGetTheScanOutOnTheScreen) {
    Watched watched;
    Keyboard keyboard;
    watched.view.waiting = {hotkey(Hotkey::screenshot)}; // nothing to save yet
    watched.watching.take_events(&keyboard);
    watched.take(0);
    watched.take(1);
    watched.view.waiting = {hotkey(Hotkey::screenshot), hotkey(Hotkey::record)};
    watched.watching.take_events(&keyboard);
    EXPECT_EQ(watched.files.screenshots, (std::vector<int64_t>{1}));
    EXPECT_EQ(watched.files.recordings, (std::vector<int64_t>{1}));
    EXPECT_FALSE(keyboard.waiting());
    EXPECT_FALSE(watched.paused()); // time stood still only while the files were made
}

// The picture on the screen is one of the kept pictures, not a copy: a replay that keeps new
// pictures where it lies leaves it as it was, both on the screen and for a screenshot.
TEST(Watching, TheScanOutOnTheScreenStaysWhileAReplayKeepsPicturesOverIt) {
    Watched watched;
    watched.take_own(0, 1000);
    Keyboard keyboard;
    // The fountain's start (171) is not kept: the replay keeps 100 to 170, 136 where 1000 was.
    watched.view.waiting = {hotkey(Hotkey::pause), hotkey(Hotkey::scene_3)};
    EXPECT_THROW(watched.watching.take_events(&keyboard), ReplayFrom);
    watched.clock = watched.watching.clock_for_pass();
    watched.take_own(0, 150);
    watched.view.waiting = {hotkey(Hotkey::faster), hotkey(Hotkey::screenshot)};
    watched.watching.take_events(&keyboard);
    EXPECT_EQ(watched.view.top_left.back(), 1000u);
    EXPECT_EQ(watched.files.saved_pixels, std::vector<uint32_t>(WIDTH * HEIGHT, 1000u));
    EXPECT_EQ(watched.watching.state().shown, 1000);
    // Once there, the steps back show the kept pictures, 136 among them.
    watched.take_own(151, 171);
    EXPECT_EQ(watched.view.top_left.back(), 171u);
    for (int64_t back = 170; back >= 130; --back) {
        watched.view.waiting = {hotkey(Hotkey::step_back)};
        try {
            watched.watching.take_events(&keyboard);
        } catch (const ReplayFrom&) {
            // the machine goes back too; the picture is shown before
        }
        EXPECT_EQ(watched.view.top_left.back(), static_cast<uint32_t>(back));
    }
}

ViewEvent pointer(ViewEvent::Kind kind, int x, int y) {
    return ViewEvent::pointer(kind, x, y);
}

// The control bar is the view's layer, at the view's own pixels: the picture shown, the one a
// screenshot saves and the files' scan-outs stay the card's; a press on its play button pauses
// and, while it shows the status, no status line is drawn into the picture.
TEST(Watching, TheControlBarIsALayerOfTheViewsNeverInThePictureOrTheFiles) {
    Watched watched;
    watched.view.overlay = {640, 480};
    Keyboard keyboard;
    watched.take(0);
    EXPECT_EQ(watched.view.layer, nullptr);
    const ControlBarLayout at = lay_out_control_bar(watched.view.overlay);
    const int play_x = at.play.x + at.play.width / 2;
    const int play_y = at.play.y + at.play.height / 2;
    watched.view.waiting = {pointer(ViewEvent::Kind::pointer_moved, 100, 100),
                            pointer(ViewEvent::Kind::pointer_moved, play_x, play_y)};
    watched.watching.take_events(&keyboard);
    ASSERT_NE(watched.view.layer, nullptr);
    const OverlayLayer& layer = *watched.view.layer;
    EXPECT_EQ(layer.pixels.width, 640);
    EXPECT_EQ(layer.pixels.height, 480);
    ASSERT_FALSE(layer.empty());
    EXPECT_TRUE(layer.covers_row(479));
    EXPECT_FALSE(layer.covers_row(240));

    watched.take(1);
    watched.view.waiting = {pointer(ViewEvent::Kind::pointer_pressed, play_x, play_y),
                            pointer(ViewEvent::Kind::pointer_released, play_x, play_y),
                            hotkey(Hotkey::screenshot)};
    watched.watching.take_events(&keyboard);
    EXPECT_TRUE(watched.paused());
    const std::vector<uint32_t> card(WIDTH * HEIGHT, 0x123456);
    EXPECT_EQ(watched.view.last_pixels, card);
    EXPECT_EQ(watched.files.saved_pixels, card);
    EXPECT_EQ(watched.files.taken, (std::vector<int64_t>{0, 1}));
    EXPECT_EQ(watched.view.layer, &layer);
}

// Where the layer has anything: left or right half, top or bottom half.
struct Corners {
    bool top_left = false;
    bool top_right = false;
    bool bottom = false;
};
Corners corners(const OverlayLayer* layer) {
    Corners found;
    if (layer == nullptr) {
        return found;
    }
    for (const Placement& area : layer->areas) {
        const bool top = area.y + area.height <= layer->pixels.height / 2;
        const bool left = area.x + area.width <= layer->pixels.width / 2;
        found.top_left |= top && left;
        found.top_right |= top && area.x >= layer->pixels.width / 2;
        found.bottom |= !top;
    }
    return found;
}

// While a recording goes, the layer has a mark in the top right corner; a saved picture's note
// comes in the top left corner; neither brings the bar.
TEST(Watching, MarksARecordingAndNotesASavedPictureOnTheLayer) {
    Watched watched;
    watched.view.overlay = {640, 480};
    Keyboard keyboard;
    watched.take(0);
    watched.view.waiting = {hotkey(Hotkey::record)};
    watched.watching.take_events(&keyboard);
    Corners shown = corners(watched.view.layer);
    EXPECT_TRUE(shown.top_right);
    EXPECT_FALSE(shown.top_left);
    EXPECT_FALSE(shown.bottom);

    watched.view.waiting = {hotkey(Hotkey::screenshot)};
    watched.watching.take_events(&keyboard);
    shown = corners(watched.view.layer);
    EXPECT_TRUE(shown.top_right && shown.top_left);

    watched.view.waiting = {hotkey(Hotkey::record)};
    watched.watching.take_events(&keyboard);
    shown = corners(watched.view.layer);
    EXPECT_FALSE(shown.top_right);
    EXPECT_TRUE(shown.top_left); // the note stays its few seconds
}

// Where each seek key goes from scan-out 1000, paused, and how: a step or a second back is
// among the kept pictures, shown at once, before a fresh machine plays to it; a seek on runs
// on.
TEST(Watching, SeekKeysGoWhereTheySayAndBackOnlyByAReplay) {
    struct SeekCase {
        const char* name;
        Hotkey key;
        int64_t target;
        bool replay;
        bool shown_at_once;
    };
    const SeekCase cases[] = {
        {"StepBack", Hotkey::step_back, 999, true, true},
        {"SecondBack", Hotkey::back_second, 930, true, true},
        {"SecondOn", Hotkey::forward_second, 1070, false, false},
        {"Start", Hotkey::to_start, 0, true, false},
        {"Fountain", Hotkey::scene_3, 171, true, false},
        {"ThisScenesStart", Hotkey::previous_scene, 721, true, false},
        {"NextSceneAtTheEnd", Hotkey::next_scene, 2720, false, false},
    };
    for (const SeekCase& test : cases) {
        PlaybackSettings playback;
        playback.last_scan_out = SHOW_SCAN_OUTS - 1;
        Watched watched(playback);
        watched.take_own(0, 1000);
        Keyboard keyboard;
        watched.view.waiting = {hotkey(Hotkey::pause), hotkey(test.key)};
        const size_t shown_before = watched.view.shown.size();
        std::optional<int64_t> replayed;
        try {
            watched.watching.take_events(&keyboard);
        } catch (const ReplayFrom& replay) {
            replayed = replay.scan_out;
        }
        EXPECT_EQ(replayed, test.replay ? std::optional<int64_t>(test.target) : std::nullopt)
            << test.name;
        const PlaybackState state = watched.watching.state();
        EXPECT_EQ(state.seeking_to, test.target) << test.name;
        EXPECT_TRUE(state.paused) << test.name;
        EXPECT_EQ(state.shown, test.shown_at_once ? test.target : 1000) << test.name;
        if (test.shown_at_once) {
            EXPECT_EQ(watched.view.top_left.back(), static_cast<uint32_t>(test.target))
                << test.name;
        } else {
            // The pause's status line only: no other picture.
            EXPECT_EQ(watched.view.shown.size(), shown_before + 1) << test.name;
        }
        EXPECT_TRUE(watched.watching.fast()) << test.name; // on to the scan-out, on virtual time
    }
}

// After a seek back the run's scan-outs come again from the start: nothing on the way is shown,
// the seek's scan-out is held paused, and the files take every scan-out once, in order.
TEST(Watching, AReplayShowsOnlyItsScanOutAndTheFilesTakeEachScanOutOnce) {
    Watched watched;
    watched.take_own(0, 100);
    Keyboard keyboard;
    watched.view.waiting = {hotkey(Hotkey::pause), hotkey(Hotkey::back_second)};
    EXPECT_THROW(watched.watching.take_events(&keyboard), ReplayFrom);
    watched.view.shown.clear();
    watched.view.top_left.clear();
    watched.clock = watched.watching.clock_for_pass();
    watched.take_own(0, 25);
    // A step back while the replay runs goes on with it; the picture kept is shown at once.
    watched.view.waiting = {hotkey(Hotkey::step_back)};
    watched.watching.take_events(&keyboard);
    watched.take_own(26, 29);
    EXPECT_TRUE(watched.paused());
    watched.view.waiting = {hotkey(Hotkey::pause)};
    watched.watching.take_events(&keyboard);
    watched.take_own(30, 102);
    const std::vector<int64_t> first_shown(watched.view.shown.begin(),
                                           watched.view.shown.begin() + 5);
    EXPECT_EQ(first_shown, (std::vector<int64_t>{29, 29, 29, 30, 31}));
    EXPECT_EQ(watched.view.top_left[1], 29u);
    EXPECT_EQ(watched.view.top_left.back(), 102u);
    std::vector<int64_t> each(103);
    std::iota(each.begin(), each.end(), 0);
    EXPECT_EQ(watched.files.taken, each);
}
} // namespace
