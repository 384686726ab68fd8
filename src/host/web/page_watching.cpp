#include "host/web/page_watching.h"

#include "host/image/crt_look.h"
#include "host/web/page_bridge.h"

PageWatching::PageWatching(PlaybackClock& clock, PageWatchingSettings settings)
    : clock_(clock), settings_(std::move(settings)), controls_(clock_, settings_.playback) {}

void PageWatching::take(const ScanOut& picture) {
    copy_picture(picture, latest_);
    latest_index_ = picture.index;
    presented_ = false;
    const bool was_showing = showing_;
    showing_ = controls_.reached(picture.index);
    if (showing_ && !was_showing && settings_.playback.seek) {
        // The run ahead has ended: the show goes on in real time from the moment its first
        // picture is on the screen, so that picture is drawn whatever the screen's refresh.
        // Time stands still meanwhile (after the picture is made: paused, it would carry the
        // status line).
        present();
        const bool was_paused = clock_.paused();
        clock_.pause();
        page_wait_for_frame();
        if (!was_paused) {
            clock_.resume();
        }
    }
}

void PageWatching::act(Hotkey hotkey) {
    switch (hotkey) {
    case Hotkey::screenshot:
        if (latest_index_ >= 0) {
            page_save_picture(latest_index_, latest_,
                              sample_aspect({latest_.width, latest_.height}, settings_.aspect));
        }
        break;
    default:
        if (controls_.act(hotkey)) {
            presented_ = false;
        }
        break;
    }
}

void PageWatching::key_for_show() {
    if (controls_.key_for_show()) {
        presented_ = false;
    }
}

void PageWatching::present() {
    if (!showing_ || latest_index_ < 0) {
        return;
    }
    // A CRT picture depends on the room it has, which changes when the window does.
    const PixelSize area = settings_.crt ? page_view_area() : PixelSize{};
    if (presented_ && area.width == presented_area_.width &&
        area.height == presented_area_.height) {
        return;
    }
    presented_ = true;
    presented_area_ = area;
    Picture overlaid;
    const Picture* picture = &latest_;
    if (controls_.overlaid()) {
        overlaid = latest_;
        controls_.overlay(overlaid, latest_index_);
        picture = &overlaid;
    }
    if (settings_.crt) {
        if (const auto crt =
                place_crt_picture(area, {picture->width, picture->height}, settings_.aspect)) {
            page_show(
                crt_picture(picture->pixels.data(), picture->width, picture->height, crt->scale),
                {crt->at.width, crt->at.height});
            return;
        }
    }
    page_show(*picture, {});
}
