/*
 * Carries the program's calls to the page's script and brings its answers back. Each page_
 * function turns its arguments into what JavaScript can take, such as an index into a double, and
 * calls the js_ function that reaches Module.page. Pointers cross as byte addresses in the
 * program's memory, where the script reads arrays and writes results. The waiting calls suspend
 * the program until the page's promise settles; the others return at once with their work handed
 * over.
 */
#include "host/web/page_bridge.h"

#include <emscripten/em_js.h>
#include <emscripten/emscripten.h>

// `Module.page` is the object the page's script passes when it creates the module. Wasm hands
// unsigned words and pointers over as signed numbers.
EM_JS(double, js_show_time_ms, (), { return Module.page.showTime(); });
// EM_ASYNC_JS unwinds to the browser at the await and comes back here afterwards, so the build
// must have Emscripten's support for suspending. Page code can run in between.
EM_ASYNC_JS(void, js_wait_until_ms, (double ms), { await Module.page.waitUntil(ms); });
EM_ASYNC_JS(void, js_yield, (), { await Module.page.yieldTurn(); });
EM_ASYNC_JS(void, js_idle, (), { await Module.page.idle(); });
EM_ASYNC_JS(void, js_wait_for_frame, (), { await Module.page.waitForFrame(); });
// The hash comes in two halves because a JavaScript number holds whole numbers exactly only up to
// 53 bits. `>>> 0` makes each half unsigned again: 0xFFFFFFFF arrives as -1 and becomes
// 4294967295.
EM_JS(void, js_scan_out,
      (double index, int hashed, uint32_t hash_high, uint32_t hash_low, double hash_ms),
      { Module.page.scanOut(index, Boolean(hashed), hash_high >>> 0, hash_low >>> 0, hash_ms); });
EM_JS(void, js_show,
      (double index, const uint32_t* pixels, int width, int height, int display_width,
       int display_height),
      { Module.page.show(index, pixels >>> 0, width, height, display_width, display_height); });
EM_JS(void, js_playback, (int paused, double speed),
      { Module.page.playback(Boolean(paused), speed); });
// The heap views are indexed by element, not by byte: address 4096 is entry 1024 of HEAPU32
// (four-byte pointers) and entry 512 of HEAPF64. The names are copied into JavaScript strings, so
// the page's list does not point into the program's memory.
EM_JS(void, js_scenes, (const char* const* names, const double* firsts, int count, double total), {
    const scenes = [];
    for (let i = 0; i < count; ++i) {
        scenes.push({
            name : UTF8ToString(HEAPU32[(names >>> 2) + i]),
            first : HEAPF64[(firsts >>> 3) + i],
        });
    }
    Module.page.scenes(scenes, total);
});
EM_JS(void, js_view_area, (int* size), {
    const area = Module.page.viewArea();
    HEAP32[size >> 2] = area.width;
    HEAP32[(size >> 2) + 1] = area.height;
});
EM_JS(void, js_save_picture,
      (double index, const uint32_t* pixels, int width, int height, int aspect_num, int aspect_den),
      { Module.page.savePicture(index, pixels >>> 0, width, height, aspect_num, aspect_den); });
// A key is 1 with its modifiers in bits 3 to 5; a seek 2 and a speed 3, with `value`.
EM_JS(int, js_take_event, (char* code, int capacity, double* value), {
    const event = Module.page.takeEvent();
    if (!event) {
        // Nothing was waiting; `code` and `value` stay as they were.
        return 0;
    }
    if ("seek" in event) {
        // The branch tests that the field is there, not its value, so a seek to scan-out 0 still
        // counts.
        HEAPF64[value >>> 3] = event.seek;
        return 2;
    }
    if ("speed" in event) {
        HEAPF64[value >>> 3] = event.speed;
        return 3;
    }
    stringToUTF8(event.code, code, capacity);
    return 1 | (event.shift ? 8 : 0) | (event.control ? 16 : 0) | (event.alt ? 32 : 0);
});

double page_monotonic_ms() {
    return emscripten_get_now();
}

double page_show_time_ms() {
    return js_show_time_ms();
}

void page_wait_until_ms(double ms) {
    js_wait_until_ms(ms);
}

void page_yield() {
    js_yield();
}

void page_idle() {
    js_idle();
}

void page_wait_for_frame() {
    js_wait_for_frame();
}

void page_scan_out(int64_t index, uint64_t hash, double hash_ms) {
    // 0x0123456789ABCDEF goes over as 0x01234567 and 0x89ABCDEF.
    js_scan_out(static_cast<double>(index), 1, static_cast<uint32_t>(hash >> 32),
                static_cast<uint32_t>(hash), hash_ms);
}

void page_scan_out_unhashed(int64_t index) {
    // The second argument tells the page that there is no hash; the zeros after it only fill the
    // places.
    js_scan_out(static_cast<double>(index), 0, 0, 0, 0);
}

void page_show(int64_t index, const uint32_t* pixels, int width, int height, PixelSize display) {
    js_show(static_cast<double>(index), pixels, width, height, display.width, display.height);
}

void page_playback(bool paused, double speed) {
    js_playback(paused ? 1 : 0, speed);
}

void page_scenes(const char* const* names, const double* first_scan_outs, int count,
                 double scan_outs) {
    js_scenes(names, first_scan_outs, count, scan_outs);
}

PixelSize page_view_area() {
    int size[2] = {0, 0};
    js_view_area(size);
    return {size[0], size[1]};
}

void page_save_picture(int64_t index, const Picture& picture, Ratio pixel_aspect) {
    js_save_picture(static_cast<double>(index), picture.pixels.data(), picture.width,
                    picture.height, pixel_aspect.num, pixel_aspect.den);
}

// The low three bits give the kind and the next three the modifiers: a key with Ctrl and Alt comes
// as 1 + 16 + 32 = 49, where 49 & 7 is 1 and 49 & 8 is 0, so no Shift. `code` and `modifiers` are
// written only for a key, `value` only for a seek or a speed, so the caller must look at the
// returned kind first. `capacity` counts the terminating zero; a longer name is cut.
PageEvent page_take_event(char* code, int capacity, KeyModifiers& modifiers, double& value) {
    const int taken = js_take_event(code, capacity, &value);
    switch (taken & 7) {
    case 1:
        modifiers.shift = (taken & 8) != 0;
        modifiers.control = (taken & 16) != 0;
        modifiers.alt = (taken & 32) != 0;
        return PageEvent::key;
    case 2:
        return PageEvent::seek;
    case 3:
        return PageEvent::speed;
    default:
        return PageEvent::none;
    }
}
