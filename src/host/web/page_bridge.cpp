#include "host/web/page_bridge.h"

#include <emscripten/em_js.h>
#include <emscripten/emscripten.h>

// `Module.page` is the object the page's script passes when it creates the module. Wasm hands
// unsigned words and pointers over as signed numbers.
EM_JS(double, js_show_time_ms, (), { return Module.page.showTime(); });
EM_ASYNC_JS(void, js_wait_until_ms, (double ms), { await Module.page.waitUntil(ms); });
EM_ASYNC_JS(void, js_yield, (), { await Module.page.yieldTurn(); });
EM_ASYNC_JS(void, js_idle, (), { await Module.page.idle(); });
EM_ASYNC_JS(void, js_wait_for_frame, (), { await Module.page.waitForFrame(); });
EM_JS(void, js_scan_out, (double index, uint32_t hash_high, uint32_t hash_low, double hash_ms),
      { Module.page.scanOut(index, hash_high >>> 0, hash_low >>> 0, hash_ms); });
EM_JS(void, js_show,
      (const uint32_t* pixels, int width, int height, int display_width, int display_height),
      { Module.page.show(pixels >>> 0, width, height, display_width, display_height); });
EM_JS(void, js_view_area, (int* size), {
    const area = Module.page.viewArea();
    HEAP32[size >> 2] = area.width;
    HEAP32[(size >> 2) + 1] = area.height;
});
EM_JS(void, js_save_picture,
      (double index, const uint32_t* pixels, int width, int height, int aspect_num, int aspect_den),
      { Module.page.savePicture(index, pixels >>> 0, width, height, aspect_num, aspect_den); });
EM_JS(int, js_take_key, (char* code, int capacity), {
    const key = Module.page.takeKey();
    if (!key) {
        return -1;
    }
    stringToUTF8(key.code, code, capacity);
    return (key.shift ? 1 : 0) | (key.control ? 2 : 0) | (key.alt ? 4 : 0);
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
    js_scan_out(static_cast<double>(index), static_cast<uint32_t>(hash >> 32),
                static_cast<uint32_t>(hash), hash_ms);
}

void page_show(const Picture& picture, PixelSize display) {
    js_show(picture.pixels.data(), picture.width, picture.height, display.width, display.height);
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

bool page_take_key(char* code, int capacity, KeyModifiers& modifiers) {
    const int taken = js_take_key(code, capacity);
    if (taken < 0) {
        return false;
    }
    modifiers.shift = (taken & 1) != 0;
    modifiers.control = (taken & 2) != 0;
    modifiers.alt = (taken & 4) != 0;
    return true;
}
