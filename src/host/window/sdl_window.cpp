/*
 * Shows scan-outs in an SDL window and turns the window's input into view events. Without vsync,
 * `show` finds the rows that differ from the last picture and draws just those, on the window
 * surface or through the display server's scaling; with vsync, a renderer draws everything anew at
 * each refresh. `layout_changed_` makes the next surface drawing work out the placement again and
 * redraw it all. The newest picture is in `last_picture_` unless `picture_in_server_` is set, and
 * then it must be fetched back before anything reads it there or the server scaling is dropped.
 */
#include "host/window/sdl_window.h"

#include <SDL.h>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "host/core/exit_status.h"
#include "host/core/host_error.h"
#include "host/input/keys.h"
#include "host/window/server_scaling.h"
#include "host/window/streaming_copy.h"
#include "host/window/x11_errors.h"

namespace {
// The display that DISPLAY and WAYLAND_DISPLAY name, and only that: unless the user chose a
// video driver (SDL_VIDEODRIVER, e.g. offscreen), SDL may try no other, which would play the
// show where nobody sees it. Returns the display's name for messages; throws HostError (69)
// when none is named.
std::string choose_video_driver() {
    // An unset variable and one set to nothing both give an empty string, so the choices below
    // need only ask `empty()`.
    const auto named = [](const char* variable) {
        const char* value = std::getenv(variable);
        return value != nullptr ? std::string(value) : std::string();
    };
    const std::string chosen = named("SDL_VIDEODRIVER");
    const std::string x11 = named("DISPLAY");
    const std::string wayland = named("WAYLAND_DISPLAY");
    // With both set, say to wayland-0 and :0, messages name "wayland-0 or :0", the order in which
    // the drivers are tried.
    const std::string display =
        wayland.empty() ? x11 : (x11.empty() ? wayland : wayland + " or " + x11);
    // The user's own driver stands: no hint is set, and a missing display is no error, as a driver
    // such as offscreen needs none.
    if (!chosen.empty()) {
        return display.empty() ? "(SDL_VIDEODRIVER=" + chosen + ")" : display;
    }
    if (display.empty()) {
        throw HostError{EXIT_NO_SERVICE,
                        "cannot open a display: DISPLAY is not set (try --terminal or --headless)"};
    }
    // SDL reads this hint when its video subsystem starts, so this function has to run before
    // `SDL_InitSubSystem`.
    SDL_SetHint(SDL_HINT_VIDEODRIVER,
                wayland.empty() ? "x11" : (x11.empty() ? "wayland" : "wayland,x11"));
    return display;
}

KeyModifiers modifiers(const SDL_Keysym& key) {
    return {(key.mod & KMOD_SHIFT) != 0, (key.mod & KMOD_CTRL) != 0, (key.mod & KMOD_ALT) != 0};
}

// The BIOS word of a key as a US PC keyboard gives it; SDL's scancodes are USB usages.
std::optional<uint16_t> bios_key(const SDL_Keysym& key) {
    return bios_key_for_usb_usage(key.scancode, modifiers(key));
}

// One card row widened by a whole factor: the common window widths (640, 960, 1280) get a loop
// the compiler can unroll, which matters since this writes every pixel of the window each frame.
void widen_row(const uint32_t* source, uint32_t* out, int width, int factor) {
    switch (factor) {
    case 1:
        std::memcpy(out, source, static_cast<size_t>(width) * 4);
        break;
    case 2:
        for (int x = 0; x < width; ++x, out += 2) {
            out[0] = out[1] = source[x];
        }
        break;
    case 3:
        for (int x = 0; x < width; ++x, out += 3) {
            out[0] = out[1] = out[2] = source[x];
        }
        break;
    case 4:
        for (int x = 0; x < width; ++x, out += 4) {
            out[0] = out[1] = out[2] = out[3] = source[x];
        }
        break;
    // Factors of 5 and more, for very wide windows. `out` must have room for `width * factor`
    // words here as in the cases above.
    default:
        for (int x = 0; x < width; ++x) {
            for (int repeat = 0; repeat < factor; ++repeat) {
                *out++ = source[x];
            }
        }
        break;
    }
}

constexpr Hotkey WINDOW_HOTKEYS[] = {
    Hotkey::pause,       Hotkey::step,           Hotkey::step_back,
    Hotkey::back_second, Hotkey::forward_second, Hotkey::previous_scene,
    Hotkey::next_scene,  Hotkey::to_start,       Hotkey::scene_1,
    Hotkey::scene_2,     Hotkey::scene_3,        Hotkey::scene_4,
    Hotkey::slower,      Hotkey::faster,         Hotkey::screenshot,
    Hotkey::record,      Hotkey::fullscreen,     Hotkey::help};
} // namespace

std::unique_ptr<View> open_window(const WindowSettings& settings) {
    return SdlWindow::open(settings);
}

std::unique_ptr<SdlWindow> SdlWindow::open(const WindowSettings& settings) {
    const std::string display = choose_video_driver();
    // Interrupts are trails' own business: they wind the show down rather than close a window.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (!settings.vsync) {
        // Without a GPU, SDL's accelerated paths go through a software GL stack: the window
        // surface with our own scaler is far cheaper (docs/performance.md).
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        throw HostError{EXIT_NO_SERVICE,
                        "cannot open display " + display + " (try --terminal or --headless)"};
    }
    // From here on the object owns what is opened: a throw below runs the destructor, which takes
    // down only what has been made so far.
    std::unique_ptr<SdlWindow> self(new SdlWindow());
    self->settings_ = settings;
    Uint32 flags = SDL_WINDOW_RESIZABLE;
    if (settings.fullscreen) {
        // Desktop fullscreen keeps the display's own mode, so the picture is fitted to whatever
        // size that gives and not to `settings.size`.
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    }
    self->window_ = SDL_CreateWindow("trails", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                     settings.size.width, settings.size.height, flags);
    if (self->window_ == nullptr) {
        throw HostError{EXIT_NO_SERVICE,
                        std::string("cannot open a window (") + SDL_GetError() + ")"};
    }
    if (settings.fullscreen) {
        SDL_ShowCursor(SDL_DISABLE);
    }
    if (settings.vsync) {
        self->open_renderer();
    }
    watch_x11_errors(self->window_);
    return self;
}

void SdlWindow::open_renderer() {
    // SDL applies this hint to a texture when it is created, so it has to be set before the first
    // one is.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    // The -1 lets SDL pick the first driver that supports the flags asked for.
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_PRESENTVSYNC);
    SDL_RendererInfo info{};
    // A renderer can be created and still not synchronise, so its own flags are asked too. After a
    // throw here, `open` still holds the window and the renderer, and its unwinding destroys both.
    if (renderer_ == nullptr || SDL_GetRendererInfo(renderer_, &info) != 0 ||
        (info.flags & SDL_RENDERER_PRESENTVSYNC) == 0) {
        throw HostError{EXIT_NO_SERVICE,
                        "--vsync: this display offers no presents synchronised to its refresh"};
    }
}

SdlWindow::~SdlWindow() {
    // `release` gives up the pointer without running the destructor, which `reset` would run; the
    // textures, the renderer and the window are likewise left alone.
    if (!x11_failure().empty()) {
        // Taking the window down waits for the server's answers, which a broken connection
        // never brings: it is left to go with the process.
        static_cast<void>(server_scaling_.release());
        return;
    }
    // Each thing goes before what it was made from: server scaling before the window, textures
    // before the renderer, the renderer before the window. Destroying a renderer frees its
    // textures as well, so the other order would free them twice.
    server_scaling_.reset();
    if (texture_ != nullptr) {
        SDL_DestroyTexture(texture_);
    }
    if (layer_texture_ != nullptr) {
        SDL_DestroyTexture(layer_texture_);
    }
    if (renderer_ != nullptr) {
        SDL_DestroyRenderer(renderer_);
    }
    if (window_ != nullptr) {
        SDL_DestroyWindow(window_);
    }
    // The watch ends only once the window is gone, so that it covers the errors of taking it down.
    stop_watching_x11_errors();
    // With a renderer, its GL driver stays loaded until the process ends: unloading it makes
    // what the driver keeps for itself look like leaks of unknown origin to the leak checker.
    if (renderer_ == nullptr) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
}

void SdlWindow::show(const ScanOut& picture) {
    const size_t words = static_cast<size_t>(picture.width) * picture.height;
    if (picture.width != picture_width_ || picture.height != picture_height_) {
        // Placement, column repeats and server scaling were all worked out for the old size. The
        // old picture is dropped and not fetched back, since every row of it is about to be
        // replaced.
        layout_changed_ = true;
        if (texture_ != nullptr) {
            SDL_DestroyTexture(texture_);
            texture_ = nullptr;
        }
        // Cleared along with the scaling object, as `take_picture_from_server` below would
        // otherwise read from one that is gone.
        picture_in_server_ = false;
        server_scaling_.reset();
        last_picture_.assign(words, 0);
    }
    picture_width_ = picture.width;
    picture_height_ = picture.height;
    // While the server scales the picture, the pictures it reads are the ones kept: no copy more.
    const bool into_server = server_scaling_ != nullptr && !layout_changed_;
    // With a layout change pending, the drawing below will drop the server scaling, so the new
    // picture has to go into `last_picture_`. The old one is fetched back first, or the comparison
    // would be made with a picture older than the one on the screen.
    if (!into_server) {
        take_picture_from_server();
    }
    picture_in_server_ = into_server;
    // Rows the card left as they were need no drawing: in most scenes much of the screen is
    // black and stays so.
    changed_rows_.assign(static_cast<size_t>(picture.height), false);
    // The server path sets the row flags from its own kept picture; the other path compares and
    // copies row by row, so an unchanged row costs one comparison and no write.
    if (into_server) {
        server_scaling_->take(picture.pixels, changed_rows_);
    } else {
        uint32_t* kept = last_picture_.data();
        const size_t row_bytes = static_cast<size_t>(picture.width) * 4;
        for (int y = 0; y < picture.height; ++y) {
            const size_t row = static_cast<size_t>(y) * picture.width;
            if (std::memcmp(kept + row, picture.pixels + row, row_bytes) != 0) {
                changed_rows_[static_cast<size_t>(y)] = true;
                std::memcpy(kept + row, picture.pixels + row, row_bytes);
            }
        }
    }
    // With vsync nothing is drawn here: the kept picture waits for `present_at_refresh`, and
    // pictures that come between two refreshes replace one another.
    if (!synchronised()) {
        draw_on_surface(false);
    }
}

void SdlWindow::present_at_refresh() {
    present_with_renderer();
}

// Draws the kept picture without a renderer. With `whole_window` false only the rows flagged in
// `changed_rows_` are drawn; true, or a pending layout change, works out the placement again and
// draws every row. The surface is asked for on each call because SDL replaces it when the window's
// size changes.
void SdlWindow::draw_on_surface(bool whole_window) {
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    // Returning this early leaves `layout_changed_` set, so the work is done by the first call
    // that has a surface and a picture.
    if (surface == nullptr || picture_width_ == 0) {
        return;
    }
    if (layout_changed_ || whole_window) {
        // Emptied first, since an empty `crt_scale_` is what tells the rest of the drawing that
        // the plain look is used, whether by choice or because the CRT look does not fit.
        crt_scale_.reset();
        if (settings_.crt) {
            if (const auto crt =
                    place_crt_picture({surface->w, surface->h}, {picture_width_, picture_height_},
                                      settings_.aspect)) {
                placement_ = crt->at;
                crt_scale_ = crt->scale;
            }
        }
        if (!crt_scale_) {
            placement_ = place_picture({surface->w, surface->h}, {picture_width_, picture_height_},
                                       settings_.aspect, settings_.integer_scale);
        }
        // How many window columns each card column becomes.
        column_repeats_.assign(static_cast<size_t>(picture_width_), 0);
        for (int x = 0; x < placement_.width; ++x) {
            ++column_repeats_[static_cast<size_t>(x * picture_width_ / placement_.width)];
        }
        // 1280 window columns for 640 card columns give 2. 960 for 640 gives 0, which means
        // uneven, and the rows are then widened by `column_repeats_`.
        whole_factor_ =
            placement_.width % picture_width_ == 0 ? placement_.width / picture_width_ : 0;
        // The old scaling was opened for the old placement. Stopping it also brings its picture
        // back into `last_picture_`, from which everything below draws.
        stop_server_scaling();
        // The server can scale only the plain picture: the CRT look and a layer are made here, and
        // rows still recorded in `layer_drawn_` need the surface to be cleaned.
        if (!crt_scale_ && layer_ == nullptr && layer_drawn_.empty()) {
            server_scaling_ = open_server_scaling(window_, {picture_width_, picture_height_},
                                                  {placement_.width, placement_.height});
        }
        // Blackens the margins around the picture, which no row drawing touches. This is also why
        // all rows must be drawn afterwards.
        if (!server_scaling_) {
            SDL_FillRect(surface, nullptr, 0);
        }
        whole_window = true;
        layout_changed_ = false;
    }
    if (server_scaling_) {
        send_to_server(whole_window);
        return;
    }
    const Placement& at = placement_;
    // A window too small for any picture still gets its blackened surface shown.
    if (at.width <= 0 || at.height <= 0) {
        SDL_UpdateWindowSurface(window_);
        return;
    }
    // True when a surface pixel is laid out like the card's word 0x00RRGGBB, so that rows can be
    // copied as they are; otherwise SDL converts each one.
    const bool native = surface->format->BytesPerPixel == 4 && surface->format->Rmask == 0xFF0000 &&
                        surface->format->Gmask == 0xFF00 && surface->format->Bmask == 0xFF;
    std::vector<SDL_Rect> changed;
    window_row_.resize(static_cast<size_t>(at.width));
    SDL_LockSurface(surface);
    int drawn_source = -1;
    for (int y = 0; y < at.height && !crt_scale_; ++y) {
        // 400 card rows on 720 window rows give 0, 0, 1, 1, 2, 2, 3, 3, 4 for the first nine
        // window rows: most card rows appear twice and every fifth once.
        const int source_row = y * picture_height_ / at.height;
        if (!whole_window && !changed_rows_[static_cast<size_t>(source_row)]) {
            continue;
        }
        uint8_t* const pixels = static_cast<uint8_t*>(surface->pixels) +
                                static_cast<size_t>(at.x) * surface->format->BytesPerPixel;
        // The quick way needs both the card's pixel layout and a whole factor across. The factor
        // down the window may still be uneven, as the number of rows is counted below.
        if (native && whole_factor_ > 0) {
            // All the window rows of one card row are written in one pass from the card's row.
            int last = y;
            // Finds the last window row that shows the same card row, by the same division as
            // above, so the two cannot disagree.
            while (last + 1 < at.height && (last + 1) * picture_height_ / at.height == source_row) {
                ++last;
            }
            repeated_rows_.clear();
            for (int row = y; row <= last; ++row) {
                repeated_rows_.push_back(reinterpret_cast<uint32_t*>(
                    pixels + static_cast<size_t>(at.y + row) * surface->pitch));
            }
            const uint32_t* source =
                last_picture_.data() + static_cast<size_t>(source_row) * picture_width_;
            if (whole_factor_ == 1) {
                for (uint32_t* row : repeated_rows_) {
                    copy_streaming(row, source, static_cast<size_t>(picture_width_));
                }
            }
            // When `widen_streaming` answers false, `y` has not moved, and the card row is drawn
            // the slower way below, one window row at a time.
            if (whole_factor_ == 1 || widen_streaming(repeated_rows_.data(), repeated_rows_.size(),
                                                      source, picture_width_, whole_factor_)) {
                // A block that starts where the last rectangle ends makes that one taller: rows 0
                // to 2 and then 3 to 5 become one rectangle six rows high. Fewer rectangles then
                // go to the display.
                if (!changed.empty() && changed.back().y + changed.back().h == at.y + y) {
                    changed.back().h += last - y + 1;
                } else {
                    changed.push_back({at.x, at.y + y, at.width, last - y + 1});
                }
                // The loop's own step then moves on to the first window row of the next card row.
                y = last;
                continue;
            }
        }
        // A card row that repeats on several window rows is widened once.
        if (source_row != drawn_source) {
            // `window_row_` holds the widened form of `drawn_source`; the -1 it starts with
            // matches no card row, so the first row drawn is always widened.
            const uint32_t* source =
                last_picture_.data() + static_cast<size_t>(source_row) * picture_width_;
            if (whole_factor_ > 0) {
                widen_row(source, window_row_.data(), picture_width_, whole_factor_);
            } else {
                uint32_t* out = window_row_.data();
                for (int x = 0; x < picture_width_; ++x) {
                    for (int repeat = column_repeats_[static_cast<size_t>(x)]; repeat > 0;
                         --repeat) {
                        *out++ = source[x];
                    }
                }
            }
            drawn_source = source_row;
        }
        uint8_t* row = pixels + static_cast<size_t>(at.y + y) * surface->pitch;
        if (native) {
            copy_streaming(reinterpret_cast<uint32_t*>(row), window_row_.data(),
                           window_row_.size());
        } else {
            SDL_ConvertPixels(at.width, 1, SDL_PIXELFORMAT_RGB888, window_row_.data(), at.width * 4,
                              surface->format->format, row, surface->pitch);
        }
        if (!changed.empty() && changed.back().y + changed.back().h == at.y + y) {
            ++changed.back().h;
        } else {
            changed.push_back({at.x, at.y + y, at.width, 1});
        }
    }
    // The loop above does nothing under the CRT look, so the rows come from here, still before the
    // layer.
    if (crt_scale_) {
        draw_crt_rows(surface, whole_window, changed);
    }
    // The rows just written may have covered parts of the layer, so its rows are put together
    // again on top of the new picture.
    draw_layer_rows(surface, changed);
    // The streamed copies have to be complete before the surface is unlocked and its pixels go to
    // the display.
    finish_streaming_copies();
    SDL_UnlockSurface(surface);
    // The full update takes in the margins, which `changed` leaves out. With no changed rows
    // nothing is sent at all.
    if (whole_window) {
        SDL_UpdateWindowSurface(window_);
    } else if (!changed.empty()) {
        SDL_UpdateWindowSurfaceRects(window_, changed.data(), static_cast<int>(changed.size()));
    }
}

// Makes `last_picture_` current again. It may be called at any time: it does nothing unless the
// server side holds the newest picture, and that flag is set only while `server_scaling_` exists.
void SdlWindow::take_picture_from_server() {
    if (picture_in_server_) {
        std::memcpy(last_picture_.data(), server_scaling_->sent(), last_picture_.size() * 4);
        picture_in_server_ = false;
    }
}

void SdlWindow::stop_server_scaling() {
    // Fetched first, as `sent` points into what the next line destroys.
    take_picture_from_server();
    server_scaling_.reset();
}

// Sends the rows to be shown and then asks for the scaled picture. A newly opened scaling has no
// picture yet, but the drawing that opens it always passes `whole_window` true, so the first step
// below fills it.
void SdlWindow::send_to_server(bool whole_window) {
    if (whole_window && !picture_in_server_) {
        server_scaling_->take(last_picture_.data(), changed_rows_);
        picture_in_server_ = true;
    }
    bool sent = false;
    for (int y = 0; y < picture_height_;) {
        if (!whole_window && !changed_rows_[static_cast<size_t>(y)]) {
            ++y;
            continue;
        }
        // Neighbouring changed rows go in one call, with the end not included: changed rows 3, 4,
        // 5 and 9 are sent as 3 to 6 and 9 to 10.
        const int first = y;
        while (y < picture_height_ && (whole_window || changed_rows_[static_cast<size_t>(y)])) {
            ++y;
        }
        server_scaling_->send_rows(first, y);
        sent = true;
    }
    // An unchanged picture causes no request; a whole redraw asks for one in any case, since the
    // placement may be new.
    if (sent || whole_window) {
        server_scaling_->show(placement_.x, placement_.y, {placement_.width, placement_.height},
                              whole_window);
    }
}

// Each card row that changed becomes its two monitor lines, every one `rows` window rows tall.
void SdlWindow::draw_crt_rows(SDL_Surface* surface, bool whole_window,
                              std::vector<SDL_Rect>& changed) {
    // The caller must have set `crt_scale_`, sized `window_row_` to the placement's width and
    // locked the surface.
    const Placement& at = placement_;
    const CrtScale scale = *crt_scale_;
    const bool native = surface->format->BytesPerPixel == 4 && surface->format->Rmask == 0xFF0000 &&
                        surface->format->Gmask == 0xFF00 && surface->format->Bmask == 0xFF;
    dark_row_.resize(static_cast<size_t>(at.width));
    // With `scale.rows` at 2 and two monitor lines per card line, a card row takes four window
    // rows: the first two from `window_row_`, the other two from `dark_row_`.
    const int card_row_height = MONITOR_LINES_PER_CARD_LINE * scale.rows;
    for (int y = 0; y < picture_height_; ++y) {
        if (!whole_window && !changed_rows_[static_cast<size_t>(y)]) {
            continue;
        }
        crt_lines(last_picture_.data() + static_cast<size_t>(y) * picture_width_, picture_width_,
                  scale.columns, window_row_.data(), dark_row_.data());
        const int top = at.y + y * card_row_height;
        for (int row = 0; row < card_row_height; ++row) {
            const uint32_t* line = row < scale.rows ? window_row_.data() : dark_row_.data();
            uint8_t* out = static_cast<uint8_t*>(surface->pixels) +
                           static_cast<size_t>(top + row) * surface->pitch +
                           static_cast<size_t>(at.x) * surface->format->BytesPerPixel;
            if (native) {
                copy_streaming(reinterpret_cast<uint32_t*>(out), line, window_row_.size());
            } else {
                SDL_ConvertPixels(at.width, 1, SDL_PIXELFORMAT_RGB888, line, at.width * 4,
                                  surface->format->format, out, surface->pitch);
            }
        }
        if (!changed.empty() && changed.back().y + changed.back().h == top) {
            changed.back().h += card_row_height;
        } else {
            changed.push_back({at.x, top, at.width, card_row_height});
        }
    }
}

// Draws the complete frame each time, as what a renderer's back buffer holds after a present is
// not to be relied on. The output size is asked anew too, so a resized window needs no other
// notice here.
void SdlWindow::present_with_renderer() {
    int width = 0;
    int height = 0;
    SDL_GetRendererOutputSize(renderer_, &width, &height);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    if (picture_width_ > 0) {
        // With the CRT look the texture is the look itself, at the window's pixels.
        std::optional<CrtPlacement> crt;
        if (settings_.crt) {
            crt = place_crt_picture({width, height}, {picture_width_, picture_height_},
                                    settings_.aspect);
        }
        Picture look;
        if (crt) {
            look = crt_picture(last_picture_.data(), picture_width_, picture_height_, crt->scale);
        }
        const int texture_width = crt ? look.width : picture_width_;
        const int texture_height = crt ? look.height : picture_height_;
        // With the CRT look the texture's size follows the window's, so a resize can call for a
        // new texture while the card's picture keeps its size.
        if (texture_ != nullptr &&
            (texture_width != texture_width_ || texture_height != texture_height_)) {
            SDL_DestroyTexture(texture_);
            texture_ = nullptr;
        }
        if (texture_ == nullptr) {
            texture_ =
                SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                  texture_width, texture_height);
            texture_width_ = texture_width;
            texture_height_ = texture_height;
        }
        // If the texture could not be made, this frame goes out without the picture, and the next
        // present tries again because `texture_` is still null.
        if (texture_ != nullptr) {
            SDL_UpdateTexture(texture_, nullptr, crt ? look.pixels.data() : last_picture_.data(),
                              texture_width * 4);
            const Placement at =
                crt ? crt->at
                    : place_picture({width, height}, {picture_width_, picture_height_},
                                    settings_.aspect, settings_.integer_scale);
            const SDL_Rect target{at.x, at.y, at.width, at.height};
            SDL_RenderCopy(renderer_, texture_, nullptr, &target);
        }
    }
    // Drawn last, so that it lies over the picture.
    present_layer_with_renderer(width, height);
    SDL_RenderPresent(renderer_);
}

// `fullscreen` is the state before the switch, so each choice below is the opposite of it. The
// placement is worked out again at the next drawing.
void SdlWindow::toggle_fullscreen() {
    const bool fullscreen = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    SDL_SetWindowFullscreen(window_, fullscreen ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    SDL_ShowCursor(fullscreen ? SDL_ENABLE : SDL_DISABLE);
    layout_changed_ = true;
}

void SdlWindow::take_events(std::vector<ViewEvent>& events) {
    // A failure of the display is only recorded when it happens; it becomes an exception here, at
    // a point where the caller can unwind, and before SDL is asked for more events.
    if (const std::string failure = x11_failure(); !failure.empty()) {
        throw HostError{EXIT_FATAL, "the window's display failed: " + failure};
    }
    // However many size and expose events are waiting, the window is redrawn once, after the queue
    // is empty.
    bool redraw = false;
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        switch (event.type) {
        case SDL_QUIT:
            // Closing is reported once, even if SDL asks to quit again while the show winds down.
            if (!closed_) {
                closed_ = true;
                events.push_back({ViewEvent::Kind::closed});
            }
            break;
        case SDL_KEYDOWN: {
            const SDL_Keysym& key = event.key.keysym;
            if (const auto host_key = hotkey_for_usb_usage(key.scancode, modifiers(key))) {
                // A held key repeats only the steps, so that holding one plays slowly.
                if (event.key.repeat == 0 || *host_key == Hotkey::step ||
                    *host_key == Hotkey::step_back) {
                    events.push_back({ViewEvent::Kind::hotkey, 0, *host_key});
                }
                // A repeat that was not passed on ends here as well, so a held hotkey never
                // reaches the show as typing.
                break;
            }
            // Repeats of the show's keys do go through, one word for each; keys without a BIOS
            // word are dropped.
            if (const auto word = bios_key(key)) {
                events.push_back({ViewEvent::Kind::key, *word});
            }
            break;
        }
        case SDL_MOUSEMOTION:
            events.push_back(
                ViewEvent::pointer(ViewEvent::Kind::pointer_moved, event.motion.x, event.motion.y));
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            if (event.button.button == SDL_BUTTON_LEFT) {
                events.push_back(ViewEvent::pointer(event.type == SDL_MOUSEBUTTONDOWN
                                                        ? ViewEvent::Kind::pointer_pressed
                                                        : ViewEvent::Kind::pointer_released,
                                                    event.button.x, event.button.y));
            }
            break;
        case SDL_WINDOWEVENT:
            // The first comes with each change of size, whoever made it; the second means that
            // part of the window has to be drawn again.
            if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
                event.window.event == SDL_WINDOWEVENT_EXPOSED) {
                layout_changed_ = true;
                redraw = true;
            } else if (event.window.event == SDL_WINDOWEVENT_LEAVE) {
                // The pointer is on nothing of the window's any more.
                events.push_back(ViewEvent::pointer(ViewEvent::Kind::pointer_moved, -1, -1));
            }
            break;
        default:
            break;
        }
    }
    // With vsync the next present draws everything anyway.
    if (redraw && !synchronised()) {
        draw_on_surface(true);
    }
}

std::span<const Hotkey> SdlWindow::hotkeys() const {
    return WINDOW_HOTKEYS;
}

// The size a layer must have to be drawn: both ways of drawing skip one whose width or height
// differs from their target's. The renderer is asked for its output in pixels, which can differ
// from the window's size on a high-density display.
PixelSize SdlWindow::overlay_size() const {
    PixelSize size;
    if (renderer_ != nullptr) {
        SDL_GetRendererOutputSize(renderer_, &size.width, &size.height);
    } else {
        SDL_GetWindowSize(window_, &size.width, &size.height);
    }
    return size;
}

// Keeps the pointer and not a copy, and later drawings read through it, so the layer must stay
// alive until another call replaces it. Null takes the layer away.
void SdlWindow::show_overlay(const OverlayLayer* layer) {
    layer_ = layer;
    if (fullscreen_cursor_hidden()) {
        // The pointer shows while there is something of the watcher's to point at.
        SDL_ShowCursor(layer != nullptr ? SDL_ENABLE : SDL_DISABLE);
    }
    if (synchronised()) {
        return; // drawn with the next present
    }
    // The first test holds when a layer arrives while the server scales, and when there is neither
    // a layer nor server scaling, so that the redraw can try to open it again. The second catches
    // rows of a removed layer that are still on the surface.
    if ((layer != nullptr) == (server_scaling_ != nullptr) ||
        (layer == nullptr && !layer_drawn_.empty())) {
        // The server scales the picture alone: with a layer over it, the window draws it all.
        stop_server_scaling();
        // Emptied before the redraw, because server scaling is opened only when no layer rows are
        // recorded; the full redraw covers those rows in any case.
        layer_drawn_.clear();
        layout_changed_ = true;
        draw_on_surface(true);
        return;
    }
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    // Until a pending layout change is dealt with, the placement and the column repeats do not fit
    // the surface, so drawing the layer's rows alone would put the picture in the wrong place.
    if (surface == nullptr || layout_changed_) {
        draw_on_surface(true);
        return;
    }
    std::vector<SDL_Rect> changed;
    SDL_LockSurface(surface);
    // The picture itself has not changed, so only rows that the layer covers now or covered before
    // are written.
    draw_layer_rows(surface, changed);
    finish_streaming_copies();
    SDL_UnlockSurface(surface);
    if (!changed.empty()) {
        SDL_UpdateWindowSurfaceRects(window_, changed.data(), static_cast<int>(changed.size()));
    }
}

bool SdlWindow::fullscreen_cursor_hidden() const {
    // Answers by the window's state, as opening in fullscreen and `toggle_fullscreen` both hide
    // the pointer there.
    return (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
}

// Builds one full window row as it looks without the layer, margins included, from `last_picture_`
// and the current placement. `out` must hold `surface_width` words.
void SdlWindow::picture_window_row(int y, int surface_width, uint32_t* out) {
    std::fill_n(out, surface_width, 0u);
    const Placement& at = placement_;
    // Rows above and below the picture stay black, and so does a row whose placement would reach
    // past either side of the surface.
    if (picture_width_ == 0 || y < at.y || y >= at.y + at.height || at.x < 0 ||
        at.x + at.width > surface_width) {
        return;
    }
    uint32_t* span = out + at.x;
    if (crt_scale_) {
        const int card_row_height = MONITOR_LINES_PER_CARD_LINE * crt_scale_->rows;
        // With card rows four window rows tall, the picture's window row 9 belongs to card row 2,
        // and as its second row there it is a bright one if `rows` is 2.
        const int card_y = std::min((y - at.y) / card_row_height, picture_height_ - 1);
        dark_row_.resize(static_cast<size_t>(at.width));
        // Both buffers are shared with the picture's own drawing, which has finished with them by
        // the time the layer's rows are made.
        window_row_.resize(static_cast<size_t>(at.width));
        crt_lines(last_picture_.data() + static_cast<size_t>(card_y) * picture_width_,
                  picture_width_, crt_scale_->columns, window_row_.data(), dark_row_.data());
        const bool bright = (y - at.y) % card_row_height < crt_scale_->rows;
        std::copy_n(bright ? window_row_.data() : dark_row_.data(), at.width, span);
        return;
    }
    // The same division as in `draw_on_surface`, so a rebuilt row matches the one drawn there.
    const int source_row = (y - at.y) * picture_height_ / at.height;
    const uint32_t* source =
        last_picture_.data() + static_cast<size_t>(source_row) * picture_width_;
    for (int x = 0; x < picture_width_; ++x) {
        for (int repeat = column_repeats_[static_cast<size_t>(x)]; repeat > 0; --repeat) {
            *span++ = source[x];
        }
    }
}

// Writes the row from the surface's left edge over its full width. The surface must be locked, and
// `row` must hold as many words as it has columns.
void SdlWindow::write_window_row(SDL_Surface* surface, int y, const uint32_t* row) {
    uint8_t* out = static_cast<uint8_t*>(surface->pixels) + static_cast<size_t>(y) * surface->pitch;
    const bool native = surface->format->BytesPerPixel == 4 && surface->format->Rmask == 0xFF0000 &&
                        surface->format->Gmask == 0xFF00 && surface->format->Bmask == 0xFF;
    if (native) {
        copy_streaming(reinterpret_cast<uint32_t*>(out), row, static_cast<size_t>(surface->w));
    } else {
        SDL_ConvertPixels(surface->w, 1, SDL_PIXELFORMAT_RGB888, row, surface->w * 4,
                          surface->format->format, out, surface->pitch);
    }
}

void SdlWindow::draw_layer_rows(SDL_Surface* surface, std::vector<SDL_Rect>& changed) {
    // A layer made for another window size is left out until one of the right size is handed over.
    const bool fits = layer_ != nullptr && layer_->pixels.width == surface->w &&
                      layer_->pixels.height == surface->h;
    if (layer_drawn_.empty() && !fits) {
        return;
    }
    // Marks the rows of the old layer as well as the new one's, so that rows it has left get the
    // bare picture back. Areas on rows 10 to 19 before and 15 to 24 now mean that 10 to 24 are
    // rewritten.
    std::vector<bool> rows(static_cast<size_t>(surface->h), false);
    const auto mark = [&](const Placement& area) {
        // Areas may reach past the window; only the part inside is marked.
        for (int y = std::max(area.y, 0); y < std::min(area.y + area.height, surface->h); ++y) {
            rows[static_cast<size_t>(y)] = true;
        }
    };
    std::for_each(layer_drawn_.begin(), layer_drawn_.end(), mark);
    layer_drawn_.clear();
    if (fits) {
        std::for_each(layer_->areas.begin(), layer_->areas.end(), mark);
        layer_drawn_ = layer_->areas;
    }
    layer_row_.resize(static_cast<size_t>(surface->w));
    for (int y = 0; y < surface->h; ++y) {
        if (!rows[static_cast<size_t>(y)]) {
            continue;
        }
        // The blending starts from a rebuilt picture row and never from the surface, whose pixels
        // may already have the layer in them and would grow denser with each drawing.
        picture_window_row(y, surface->w, layer_row_.data());
        if (fits) {
            blend_layer_row(*layer_, y, layer_row_.data());
        }
        write_window_row(surface, y, layer_row_.data());
        // Only rectangles of the full window width are made taller; a narrower one from the
        // picture's rows would leave the sides of this row out.
        if (!changed.empty() && changed.back().x == 0 && changed.back().w == surface->w &&
            changed.back().y + changed.back().h == y) {
            ++changed.back().h;
        } else {
            changed.push_back({0, y, surface->w, 1});
        }
    }
}

void SdlWindow::present_layer_with_renderer(int width, int height) {
    if (layer_ == nullptr || layer_->pixels.width != width || layer_->pixels.height != height) {
        return;
    }
    if (layer_texture_ != nullptr &&
        (layer_texture_size_.width != width || layer_texture_size_.height != height)) {
        SDL_DestroyTexture(layer_texture_);
        layer_texture_ = nullptr;
    }
    if (layer_texture_ == nullptr) {
        layer_texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                           SDL_TEXTUREACCESS_STREAMING, width, height);
        // Without a texture the layer is missing from this frame, and the next present tries
        // again.
        if (layer_texture_ == nullptr) {
            return;
        }
        // The layer's alpha decides how much of the picture shows through; set once, as it stays
        // with the texture.
        SDL_SetTextureBlendMode(layer_texture_, SDL_BLENDMODE_BLEND);
        layer_texture_size_ = {width, height};
    }
    // Uploaded at each present, so a layer whose pixels changed behind the same pointer is shown
    // as it is now.
    SDL_UpdateTexture(layer_texture_, nullptr, layer_->pixels.pixels.data(), width * 4);
    SDL_RenderCopy(renderer_, layer_texture_, nullptr, nullptr);
}
