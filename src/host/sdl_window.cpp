/*
 * Shows scan-outs in an SDL window and turns its events into keystrokes. The latest picture is
 * kept as a copy, so that redraw can paint it again from show or from poll when the window
 * changes. Opening comes first: it yields a window object only when SDL's video part and the
 * window both exist, and the destructor releases both. Closing the window does not destroy it but
 * sets a flag and strikes a key, leaving the show to end by itself.
 */
#include "host/sdl_window.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {
bool is_modifier_only(SDL_Keycode key) {
    switch (key) {
    case SDLK_LSHIFT:
    case SDLK_RSHIFT:
    case SDLK_LCTRL:
    case SDLK_RCTRL:
    case SDLK_LALT:
    case SDLK_RALT:
    case SDLK_LGUI:
    case SDLK_RGUI:
    case SDLK_MODE:
    case SDLK_CAPSLOCK:
    case SDLK_NUMLOCKCLEAR:
    case SDLK_SCROLLLOCK:
        return true;
    default:
        return false;
    }
}

// The BIOS word of a key: scan code high, character low (0 for keys without one).
uint16_t bios_code(const SDL_Keysym& key) {
    // SDL's codes for keys without a character, such as the arrows, have a high bit set and so
    // fall outside this range.
    const uint16_t character = key.sym > 0 && key.sym < 128 ? static_cast<uint16_t>(key.sym) : 0;
    return static_cast<uint16_t>((key.scancode & 0xFF) << 8 | character);
}
} // namespace

std::unique_ptr<SdlWindow> SdlWindow::open(int width, int height, std::string& error) {
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    // An explicit SDL_VIDEODRIVER skips this check, since the driver it names may need neither
    // display variable.
    if (driver == nullptr && std::getenv("DISPLAY") == nullptr &&
        std::getenv("WAYLAND_DISPLAY") == nullptr) {
        error = "no display available (DISPLAY is not set); try --headless";
        return nullptr;
    }
    // Without a GPU, SDL's accelerated paths go through a software GL stack that costs a core;
    // the window surface with our own scaler costs a few per cent.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = std::string("no display available (") + SDL_GetError() + ")";
        return nullptr;
    }
    // Made only after SDL's video part has started, because the destructor shuts that down; a
    // failure to create the window below is thus cleaned up by the return.
    std::unique_ptr<SdlWindow> self(new SdlWindow());
    self->window_ = SDL_CreateWindow("trails", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                     width, height, SDL_WINDOW_RESIZABLE);
    if (self->window_ == nullptr) {
        error = std::string("cannot open a window (") + SDL_GetError() + ")";
        return nullptr;
    }
    SDL_StartTextInput();
    return self;
}

SdlWindow::~SdlWindow() {
    // The window may be null when opening failed halfway; it has to go before the video part does.
    if (window_ != nullptr) {
        SDL_DestroyWindow(window_);
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void SdlWindow::show(const ScanOut& picture) {
    picture_width_ = picture.width;
    picture_height_ = picture.height;
    // Copied because the window may need repainting after the caller's pixels are gone.
    last_picture_.assign(picture.pixels,
                         picture.pixels + static_cast<size_t>(picture.width) * picture.height);
    redraw();
}

void SdlWindow::redraw() {
    // Asked for at each redraw, because resizing the window makes the earlier surface invalid.
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    // The width is 0 until the first picture arrives, though a window event can ask for a redraw
    // before that.
    if (surface == nullptr || picture_width_ == 0) {
        return;
    }
    const int window_width = surface->w;
    const int window_height = surface->h;
    // 320 x 200 on a 4:3 monitor: the pixels are taller than wide.
    int width = window_width;
    int height = window_width * 3 / 4;
    // The full width is tried first, then the full height. A 1000x600 window would need 750 rows,
    // so the picture becomes 800x600 with 100 columns free on either side.
    if (height > window_height) {
        height = window_height;
        width = window_height * 4 / 3;
    }
    const int left = (window_width - width) / 2;
    const int top = (window_height - height) / 2;
    // Blackens the bars, and with them whatever an earlier size left there.
    SDL_FillRect(surface, nullptr, 0);
    // A window one pixel wide gives a height of 0; the black surface is still presented.
    if (width <= 0 || height <= 0) {
        SDL_UpdateWindowSurface(window_);
        return;
    }
    // True when the surface has the picture's own 0x00RRGGBB layout, so pixels can be copied
    // without conversion.
    const bool native = surface->format->BytesPerPixel == 4 && surface->format->Rmask == 0xFF0000 &&
                        surface->format->Gmask == 0xFF00 && surface->format->Bmask == 0xFF;
    // The source column for each window column, worked out once instead of for every row. At 800
    // columns from 320, column 799 gives 319, so the result stays inside the picture.
    std::vector<int> source_column(static_cast<size_t>(width));
    for (int x = 0; x < width; ++x) {
        source_column[static_cast<size_t>(x)] = x * picture_width_ / width;
    }
    SDL_LockSurface(surface);
    for (int y = 0; y < height; ++y) {
        const uint32_t* source = last_picture_.data() +
                                 static_cast<size_t>(y * picture_height_ / height) * picture_width_;
        // The pitch counts bytes and may include padding, so the row is found in bytes before the
        // cast; `left` is then added in pixels.
        auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(surface->pixels) +
                                                static_cast<size_t>(top + y) * surface->pitch) +
                    left;
        for (int x = 0; x < width; ++x) {
            const uint32_t p = source[source_column[static_cast<size_t>(x)]];
            row[x] = native ? p
                            : SDL_MapRGB(surface->format, static_cast<uint8_t>(p >> 16),
                                         static_cast<uint8_t>(p >> 8), static_cast<uint8_t>(p));
        }
    }
    // The surface must be unlocked before it is presented.
    SDL_UnlockSurface(surface);
    SDL_UpdateWindowSurface(window_);
}

void SdlWindow::poll(Keyboard& keyboard) {
    SDL_Event event;
    // Empties the queue, so one call handles whatever has gathered since the last.
    while (SDL_PollEvent(&event)) {
        switch (event.type) {
        case SDL_QUIT:
            // Further close requests strike no more keys.
            if (!closed_) {
                closed_ = true;
                keyboard.strike(0x011B); // as if Escape had been pressed
            }
            break;
        case SDL_KEYDOWN: {
            const SDL_Keysym& key = event.key.keysym;
            // Alt+Enter is used up here and does not reach the show, which would take it for a
            // key.
            if ((key.sym == SDLK_RETURN || key.sym == SDLK_KP_ENTER) && (key.mod & KMOD_ALT)) {
                const bool fullscreen =
                    (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
                SDL_SetWindowFullscreen(window_, fullscreen ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
                break;
            }
            if (!is_modifier_only(key.sym)) {
                keyboard.strike(bios_code(key));
            }
            break;
        }
        case SDL_WINDOWEVENT:
            // The picture is painted again at once, as a paused show may send no new one for a
            // long time.
            if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
                event.window.event == SDL_WINDOWEVENT_EXPOSED) {
                redraw();
            }
            break;
        default:
            break;
        }
    }
}
