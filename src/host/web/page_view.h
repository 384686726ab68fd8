#pragma once
#include <cstdint>
#include <span>
#include <vector>

#include "host/image/picture.h"
#include "host/playback/view.h"
#include "host/playback/watching.h"

// The show in the page. The page draws only while the browser has control, so a picture shown
// is kept and handed over by `present`, with the CRT look if asked, just before each turn the
// browser gets; the canvas draws the newest on its next animation frame. Its keys come from
// the page's queue of key events.
class PageView final : public View {
  public:
    PageView(Ratio aspect, bool crt) : aspect_(aspect), crt_(crt) {}

    void show(const ScanOut& picture) override;
    void take_events(std::vector<ViewEvent>& events) override;
    std::span<const Hotkey> hotkeys() const override;
    void wait_until_shown() override;
    // The page's controls show the status, as real text.
    bool shows_status() const override { return true; }
    void show_status(const PlaybackStatus& status) override;

    // Hands the page the picture of this moment, unless it has it already.
    void present();

  private:
    Ratio aspect_;
    bool crt_;
    ScanOut picture_;              // the watcher's pixels
    std::vector<uint32_t> canvas_; // as the canvas takes them
    bool presented_ = true;
    PixelSize presented_area_;
    bool scenes_given_ = false;
    bool paused_ = false;
    double speed_ = 1;
};

// The watcher's screenshot in the page: a download of the scan-out shown as trails-NNNNN.png.
class PageDownloads final : public WatchingFiles {
  public:
    explicit PageDownloads(Ratio aspect) : aspect_(aspect) {}
    void save_screenshot(int64_t index, const Picture& picture) override;

  private:
    Ratio aspect_;
};
