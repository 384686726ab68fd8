/*
 * Turns scan-outs into canvas pixels for the page, and the page's queued events into view events.
 * `show` only keeps the picture and marks it as not yet handed over; `present` does the
 * converting, with or without the CRT look, and `wait_until_shown` calls it before giving the
 * browser its turn. The status goes to the page's controls: the scene list once, and the playback
 * state when it changes.
 */
#include "host/web/page_view.h"

#include <vector>

#include <wasm_simd128.h>

#include "host/core/show_scenes.h"
#include "host/image/crt_look.h"
#include "host/input/hotkeys.h"
#include "host/input/keys.h"
#include "host/web/page_bridge.h"

namespace {
constexpr Hotkey PAGE_HOTKEYS[] = {Hotkey::pause, Hotkey::step, Hotkey::screenshot,
                                   Hotkey::fullscreen, Hotkey::help};
// The canvas takes the bytes R, G, B, A; a card's word 0x00RRGGBB has B first.
void to_canvas_bytes(const uint32_t* pixels, size_t count, std::vector<uint32_t>& into) {
    into.resize(count);
    const v128_t opaque = wasm_u32x4_splat(0xFF000000u);
    size_t i = 0;
    for (; i + 4 <= count; i += 4) {
        const v128_t words = wasm_v128_load(pixels + i);
        // Bytes 2, 1, 0, 3 of each word swap red and blue: 0x00112233 lies in memory as 33 22 11
        // 00, becomes 11 22 33 00, and the OR then makes the last byte FF.
        const v128_t bytes =
            wasm_i8x16_shuffle(words, words, 2, 1, 0, 3, 6, 5, 4, 7, 10, 9, 8, 11, 14, 13, 12, 15);
        wasm_v128_store(into.data() + i, wasm_v128_or(bytes, opaque));
    }
    // The last one to three pixels when `count` is no multiple of four, with the same result:
    // 0x00112233 becomes 0xFF332211.
    for (; i < count; ++i) {
        const uint32_t word = pixels[i];
        into[i] = 0xFF000000u | (word & 0xFFu) << 16 | (word & 0xFF00u) | (word >> 16 & 0xFFu);
    }
}
} // namespace

// The watcher's pixels stay until its next show: only the one presented is ever read.
void PageView::show(const ScanOut& picture) {
    picture_ = picture;
    presented_ = false;
}

// The watcher's keys act on playback; any other key goes to the show, as on DOS. Keys that give
// no BIOS word (Shift or Alt alone, keys a PC keyboard lacks) do not count.
void PageView::take_events(std::vector<ViewEvent>& events) {
    char code[32];
    KeyModifiers modifiers;
    double value = 0;
    for (;;) {
        switch (page_take_event(code, sizeof code, modifiers, value)) {
        case PageEvent::none:
            return;
        case PageEvent::key:
            // A hotkey wins over the show: its BIOS word is not even looked up.
            if (const auto hotkey = hotkey_for_code(code, modifiers)) {
                events.push_back({ViewEvent::Kind::hotkey, 0, *hotkey});
            } else if (const auto bios_key = bios_key_for_code(code, modifiers)) {
                events.push_back({ViewEvent::Kind::key, *bios_key});
            }
            break;
        case PageEvent::seek: {
            ViewEvent seek{ViewEvent::Kind::seek};
            seek.scan_out = static_cast<int64_t>(value);
            events.push_back(seek);
            break;
        }
        case PageEvent::speed: {
            ViewEvent speed{ViewEvent::Kind::speed};
            speed.speed = value;
            events.push_back(speed);
            break;
        }
        }
    }
}

std::span<const Hotkey> PageView::hotkeys() const {
    return PAGE_HOTKEYS;
}

void PageView::show_status(const PlaybackStatus& status) {
    // The scenes are sent with the first status alone, so a later change to them would not reach
    // the page.
    if (!scenes_given_) {
        scenes_given_ = true;
        std::vector<const char*> names;
        std::vector<double> firsts;
        for (const ShowScene& scene : status.scenes) {
            names.push_back(scene.name.data());
            firsts.push_back(static_cast<double>(scene.first_scan_out));
        }
        page_scenes(names.data(), firsts.data(), static_cast<int>(names.size()),
                    static_cast<double>(status.show_scan_outs));
    }
    // The fields start as running at speed 1, so a show that begins that way sends nothing until
    // its first change.
    if (status.paused != paused_ || status.speed != speed_) {
        paused_ = status.paused;
        speed_ = status.speed;
        page_playback(paused_, speed_);
    }
}

void PageView::wait_until_shown() {
    present();
    page_wait_for_frame();
}

void PageView::present() {
    // No picture has come yet.
    if (picture_.width == 0) {
        return;
    }
    // A CRT picture depends on the room it has, which changes when the window does.
    const PixelSize area = crt_ ? page_view_area() : PixelSize{};
    // Without the CRT look `area` is the same empty size each time, so just a new picture gets
    // past this test.
    if (presented_ && area.width == presented_area_.width &&
        area.height == presented_area_.height) {
        return;
    }
    presented_ = true;
    presented_area_ = area;
    if (crt_) {
        // Where no CRT placement is found for this area, the plain picture below is handed over
        // instead.
        if (const auto crt = place_crt_picture(area, {picture_.width, picture_.height}, aspect_)) {
            const Picture scaled =
                crt_picture(picture_.pixels, picture_.width, picture_.height, crt->scale);
            to_canvas_bytes(scaled.pixels.data(), scaled.pixels.size(), canvas_);
            page_show(picture_.index, canvas_.data(), scaled.width, scaled.height,
                      {crt->at.width, crt->at.height});
            return;
        }
    }
    to_canvas_bytes(picture_.pixels,
                    static_cast<size_t>(picture_.width) * static_cast<size_t>(picture_.height),
                    canvas_);
    page_show(picture_.index, canvas_.data(), picture_.width, picture_.height, {});
}

void PageDownloads::save_screenshot(int64_t index, const Picture& picture) {
    // The picture keeps its own size and the shape of its pixels goes with it: 320 by 200 shown at
    // 4:3 means pixels 5/6 as wide as they are tall.
    page_save_picture(index, picture, sample_aspect({picture.width, picture.height}, aspect_));
}
