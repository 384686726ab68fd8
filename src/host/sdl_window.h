#pragma once
#include <SDL.h>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/keyboard.h"
#include "platform/video_card.h"

// The show in a desktop window: each scan-out is scaled (nearest neighbour) to the largest 4:3
// rectangle that fits, on the window's own surface, which is the cheap path without a GPU.
class SdlWindow {
  public:
    ~SdlWindow();
    SdlWindow(const SdlWindow&) = delete;
    SdlWindow& operator=(const SdlWindow&) = delete;

    // Null with `error` set when no display can be opened.
    static std::unique_ptr<SdlWindow> open(int width, int height, std::string& error);

    void show(const ScanOut& picture);
    // Delivers window events: keys into `keyboard` (modifier keys alone are no key), Alt+Enter
    // toggles fullscreen, and closing the window strikes a key so the show winds down.
    void poll(Keyboard& keyboard);
    bool closed() const { return closed_; }

  private:
    SdlWindow() = default;
    void redraw();

    SDL_Window* window_ = nullptr;
    std::vector<uint32_t> last_picture_;
    int picture_width_ = 0;
    int picture_height_ = 0;
    bool closed_ = false;
};
