#include "host/web/page_bridge.h"

#include <emscripten/em_js.h>
#include <emscripten/emscripten.h>

// `Module.page` is the object the page's script passes when it creates the module.
EM_JS(double, js_show_time_ms, (), { return Module.page.showTime(); });
EM_ASYNC_JS(void, js_wait_until_ms, (double ms), { await Module.page.waitUntil(ms); });
EM_ASYNC_JS(void, js_yield, (), { await Module.page.yieldTurn(); });
EM_JS(void, js_scan_out,
      (double index, const uint32_t* pixels, int width, int height, uint32_t hash_high,
       uint32_t hash_low, double hash_ms),
      {
          // Wasm hands unsigned words over as signed numbers.
          Module.page.scanOut(index, pixels >>> 0, width, height, hash_high >>> 0, hash_low >>> 0,
                              hash_ms);
      });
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

void page_scan_out(const ScanOut& picture, uint64_t hash, double hash_ms) {
    js_scan_out(static_cast<double>(picture.index), picture.pixels, picture.width, picture.height,
                static_cast<uint32_t>(hash >> 32), static_cast<uint32_t>(hash), hash_ms);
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
