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
    const uint16_t character = key.sym > 0 && key.sym < 128 ? static_cast<uint16_t>(key.sym) : 0;
    return static_cast<uint16_t>((key.scancode & 0xFF) << 8 | character);
}

constexpr uint16_t ESCAPE_KEY = 0x011B;
} // namespace

std::unique_ptr<SdlWindow> SdlWindow::open(const WindowSettings& settings, std::string& error) {
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    if (driver == nullptr && std::getenv("DISPLAY") == nullptr &&
        std::getenv("WAYLAND_DISPLAY") == nullptr) {
        error = "no display available (DISPLAY is not set); try --terminal or --headless";
        return nullptr;
    }
    // Interrupts are trails' own business: they wind the show down rather than close a window.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (!settings.vsync) {
        // Without a GPU, SDL's accelerated paths go through a software GL stack that costs a
        // core; the window surface with our own scaler costs a few per cent.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = std::string("no display available (") + SDL_GetError() + ")";
        return nullptr;
    }
    std::unique_ptr<SdlWindow> self(new SdlWindow());
    self->settings_ = settings;
    Uint32 flags = SDL_WINDOW_RESIZABLE;
    if (settings.fullscreen) {
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    }
    self->window_ = SDL_CreateWindow("trails", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                     settings.size.width, settings.size.height, flags);
    if (self->window_ == nullptr) {
        error = std::string("cannot open a window (") + SDL_GetError() + ")";
        return nullptr;
    }
    if (settings.fullscreen) {
        SDL_ShowCursor(SDL_DISABLE);
    }
    if (settings.vsync && !self->open_renderer(error)) {
        return nullptr;
    }
    return self;
}

bool SdlWindow::open_renderer(std::string& error) {
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_PRESENTVSYNC);
    SDL_RendererInfo info{};
    if (renderer_ == nullptr || SDL_GetRendererInfo(renderer_, &info) != 0 ||
        (info.flags & SDL_RENDERER_PRESENTVSYNC) == 0) {
        error = "--vsync: this display offers no presents synchronised to its refresh";
        return false;
    }
    return true;
}

SdlWindow::~SdlWindow() {
    if (texture_ != nullptr) {
        SDL_DestroyTexture(texture_);
    }
    if (renderer_ != nullptr) {
        SDL_DestroyRenderer(renderer_);
    }
    if (window_ != nullptr) {
        SDL_DestroyWindow(window_);
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void SdlWindow::show(const ScanOut& picture) {
    if (picture.width != picture_width_ || picture.height != picture_height_) {
        layout_changed_ = true;
        if (texture_ != nullptr) {
            SDL_DestroyTexture(texture_);
            texture_ = nullptr;
        }
    }
    picture_width_ = picture.width;
    picture_height_ = picture.height;
    last_picture_.assign(picture.pixels,
                         picture.pixels + static_cast<size_t>(picture.width) * picture.height);
    if (!synchronised()) {
        draw_on_surface(false);
    }
}

void SdlWindow::present_at_refresh() {
    present_with_renderer();
}

void SdlWindow::draw_on_surface(bool whole_window) {
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (surface == nullptr || picture_width_ == 0) {
        return;
    }
    if (layout_changed_ || whole_window) {
        placement_ = place_picture({surface->w, surface->h}, {picture_width_, picture_height_},
                                   settings_.aspect, settings_.integer_scale);
        source_columns_.resize(static_cast<size_t>(std::max(placement_.width, 0)));
        for (int x = 0; x < placement_.width; ++x) {
            source_columns_[static_cast<size_t>(x)] = x * picture_width_ / placement_.width;
        }
        SDL_FillRect(surface, nullptr, 0);
        whole_window = true;
        layout_changed_ = false;
    }
    const Placement& at = placement_;
    if (at.width <= 0 || at.height <= 0) {
        SDL_UpdateWindowSurface(window_);
        return;
    }
    const bool native = surface->format->BytesPerPixel == 4 && surface->format->Rmask == 0xFF0000 &&
                        surface->format->Gmask == 0xFF00 && surface->format->Bmask == 0xFF;
    SDL_LockSurface(surface);
    const uint32_t* previous_source = nullptr;
    const uint32_t* previous_row = nullptr;
    for (int y = 0; y < at.height; ++y) {
        const uint32_t* source =
            last_picture_.data() +
            static_cast<size_t>(y * picture_height_ / at.height) * picture_width_;
        auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(surface->pixels) +
                                                static_cast<size_t>(at.y + y) * surface->pitch) +
                    at.x;
        if (source == previous_source) {
            // Card rows repeat on several window rows.
            std::memcpy(row, previous_row, static_cast<size_t>(at.width) * 4);
            continue;
        }
        for (int x = 0; x < at.width; ++x) {
            const uint32_t p = source[source_columns_[static_cast<size_t>(x)]];
            row[x] = native ? p
                            : SDL_MapRGB(surface->format, static_cast<uint8_t>(p >> 16),
                                         static_cast<uint8_t>(p >> 8), static_cast<uint8_t>(p));
        }
        previous_source = source;
        previous_row = row;
    }
    SDL_UnlockSurface(surface);
    if (whole_window) {
        SDL_UpdateWindowSurface(window_);
    } else {
        const SDL_Rect changed{at.x, at.y, at.width, at.height};
        SDL_UpdateWindowSurfaceRects(window_, &changed, 1);
    }
}

void SdlWindow::present_with_renderer() {
    int width = 0;
    int height = 0;
    SDL_GetRendererOutputSize(renderer_, &width, &height);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    if (picture_width_ > 0) {
        if (texture_ == nullptr) {
            texture_ =
                SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                  picture_width_, picture_height_);
        }
        if (texture_ != nullptr) {
            SDL_UpdateTexture(texture_, nullptr, last_picture_.data(), picture_width_ * 4);
            const Placement at = place_picture({width, height}, {picture_width_, picture_height_},
                                               settings_.aspect, settings_.integer_scale);
            const SDL_Rect target{at.x, at.y, at.width, at.height};
            SDL_RenderCopy(renderer_, texture_, nullptr, &target);
        }
    }
    SDL_RenderPresent(renderer_);
}

void SdlWindow::toggle_fullscreen() {
    const bool fullscreen = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    SDL_SetWindowFullscreen(window_, fullscreen ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    SDL_ShowCursor(fullscreen ? SDL_ENABLE : SDL_DISABLE);
    layout_changed_ = true;
}

void SdlWindow::poll(Keyboard& keyboard) {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        switch (event.type) {
        case SDL_QUIT:
            if (!closed_) {
                closed_ = true;
                keyboard.strike(ESCAPE_KEY);
            }
            break;
        case SDL_KEYDOWN: {
            const SDL_Keysym& key = event.key.keysym;
            if ((key.sym == SDLK_RETURN || key.sym == SDLK_KP_ENTER) && (key.mod & KMOD_ALT)) {
                toggle_fullscreen();
                break;
            }
            if (!is_modifier_only(key.sym)) {
                keyboard.strike(bios_code(key));
            }
            break;
        }
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
                event.window.event == SDL_WINDOWEVENT_EXPOSED) {
                layout_changed_ = true;
                if (!synchronised()) {
                    draw_on_surface(true);
                }
            }
            break;
        default:
            break;
        }
    }
}
