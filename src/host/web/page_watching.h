#pragma once
#include <cstdint>

#include "host/image/picture.h"
#include "host/input/hotkeys.h"
#include "host/playback/playback_clock.h"
#include "host/playback/playback_controls.h"
#include "platform/video_card.h"

// What someone watching in the page can do besides watch: pause, step, start at a scan-out and
// see the key list (the portable controls), and download the scan-out shown as
// trails-NNNNN.png. It keeps the newest scan-out and hands the page what to draw, with the
// overlays of the moment and, if asked, the CRT look.
struct PageWatchingSettings {
    PlaybackSettings playback;
    Ratio aspect{4, 3};
    bool crt = false;
};

class PageWatching {
  public:
    PageWatching(PlaybackClock& clock, PageWatchingSettings settings);

    // A scan-out reached the host (numbered across passes).
    void take(const ScanOut& picture);
    void act(Hotkey hotkey);
    // A key went to the show, which must run to see it.
    void key_for_show();
    // Hands the page the picture of this moment, unless it has it already. The page draws only
    // when it has control, so this comes before each turn it gets.
    void present();

  private:
    PlaybackClock& clock_;
    PageWatchingSettings settings_;
    PlaybackControls controls_;
    Picture latest_;
    int64_t latest_index_ = -1;
    bool showing_ = false; // the first scan-out to be shown has come
    bool presented_ = true;
    PixelSize presented_area_;
};
