#pragma once
#include <SDL.h>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/image/crt_look.h"
#include "host/image/picture.h"
#include "host/image/window_layout.h"
#include "host/input/hotkeys.h"
#include "host/playback/view.h"
#include "host/window/open_window.h"
#include "host/window/server_scaling.h"
#include "platform/video_card.h"

// The show in a desktop window. Normally each scan-out goes to the X server at the card's size
// and the server scales it (nearest neighbour); where it cannot pick the same pixels, with a
// layer over the picture, or off X, our own code scales it onto the window's surface, which is
// the cheap path where there is no GPU. With vsync, a renderer presents instead, and each
// present waits for the display's refresh.
class SdlWindow final : public View {
  public:
    ~SdlWindow() override;
    SdlWindow(const SdlWindow&) = delete;
    SdlWindow& operator=(const SdlWindow&) = delete;

    // Throws HostError (69) when no display can be opened.
    static std::unique_ptr<SdlWindow> open(const WindowSettings& settings);

    // Keeps the picture; shows it at once unless presents follow the display's refresh.
    void show(const ScanOut& picture) override;
    // Keys (modifier keys alone are no key), hotkeys, and the window's closing, once; a window
    // uncovered or resized is drawn anew once SDL's events are all taken.
    void take_events(std::vector<ViewEvent>& events) override;
    std::span<const Hotkey> hotkeys() const override;
    // With vsync: presents the latest picture and returns at the display's next refresh.
    bool presents_at_refresh() const override { return synchronised(); }
    void present_at_refresh() override;
    void toggle_fullscreen() override;
    // The window's own pixels; the layer goes over the picture and the black around it.
    PixelSize overlay_size() const override;
    void show_overlay(const OverlayLayer* layer) override;

    bool synchronised() const { return renderer_ != nullptr; }
    bool server_scales() const { return server_scaling_ != nullptr; }
    SDL_Window* sdl_window() const { return window_; }

  private:
    SdlWindow() = default;
    void open_renderer();
    void draw_on_surface(bool whole_window);
    void send_to_server(bool whole_window);
    // The picture kept back where the window itself draws, from where the server reads it.
    void take_picture_from_server();
    void stop_server_scaling();
    void draw_crt_rows(SDL_Surface* surface, bool whole_window, std::vector<SDL_Rect>& changed);
    void present_with_renderer();
    void present_layer_with_renderer(int width, int height);
    // Window row `y` as the picture and the black around it make it, `surface_width` words.
    void picture_window_row(int y, int surface_width, uint32_t* out);
    // Draws anew the rows the layer covers now or covered when last drawn, with it on top.
    void draw_layer_rows(SDL_Surface* surface, std::vector<SDL_Rect>& changed);
    void write_window_row(SDL_Surface* surface, int y, const uint32_t* row);
    bool fullscreen_cursor_hidden() const;

    WindowSettings settings_;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    std::vector<uint32_t> last_picture_;
    int picture_width_ = 0;
    int picture_height_ = 0;
    bool layout_changed_ = true;
    Placement placement_;
    std::optional<CrtScale> crt_scale_; // set while the CRT look is drawn
    std::vector<int> column_repeats_;
    int whole_factor_ = 0; // window columns per card column when that is a whole number
    std::vector<bool> changed_rows_;
    std::vector<uint32_t> window_row_;     // one card row as the window shows it
    std::vector<uint32_t> dark_row_;       // and with the CRT look, its darker second line
    std::vector<uint32_t*> repeated_rows_; // the window rows one card row is widened into
    int texture_width_ = 0;
    int texture_height_ = 0;
    bool closed_ = false;
    const OverlayLayer* layer_ = nullptr;  // the watcher's, over the picture
    std::vector<Placement> layer_drawn_;   // the areas the layer had when last drawn
    std::vector<uint32_t> layer_row_;      // one window row with the layer on it
    SDL_Texture* layer_texture_ = nullptr; // with a renderer: the layer, blended over
    PixelSize layer_texture_size_;
    std::unique_ptr<ServerScaling> server_scaling_; // while the X server scales the picture
    bool picture_in_server_ = false; // the picture kept is the server's, not last_picture_
};
