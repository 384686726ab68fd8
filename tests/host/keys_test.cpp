// The same key gives the show the same BIOS word (scan code and character, as INT 16h reads it
// back) whichever front end took it: the window from SDL's key events, the terminal from the
// bytes the terminal sends.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "host/core/host_error.h"
#include "host/input/keys.h"
#include "host/window/sdl_window.h"

namespace {
struct KeyCase {
    const char* name;
    SDL_Scancode scancode;
    SDL_Keycode symbol;
    unsigned char terminal_byte;
    uint16_t bios_word;
};

const KeyCase KEYS[] = {
    {"Space", SDL_SCANCODE_SPACE, SDLK_SPACE, ' ', 0x3920},
    {"LetterA", SDL_SCANCODE_A, SDLK_a, 'a', 0x1E61},
    {"Enter", SDL_SCANCODE_RETURN, SDLK_RETURN, '\r', 0x1C0D},
    {"Escape", SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, 0x1B, 0x011B},
};

TEST(Keys, TheWindowGivesEachKeyItsBiosWord) {
    ASSERT_EQ(::setenv("SDL_VIDEODRIVER", "offscreen", 1), 0);
    std::unique_ptr<SdlWindow> window;
    std::string error;
    try {
        window = SdlWindow::open(WindowSettings{});
    } catch (const HostError& failure) {
        error = failure.message;
    }
    ::unsetenv("SDL_VIDEODRIVER");
    if (!window) {
        GTEST_SKIP() << "SDL has no offscreen video driver here: " << error;
    }
    for (const KeyCase& key : KEYS) {
        SDL_Event event{};
        event.type = SDL_KEYDOWN;
        event.key.state = SDL_PRESSED;
        event.key.windowID = SDL_GetWindowID(window->sdl_window());
        event.key.keysym.scancode = key.scancode;
        event.key.keysym.sym = key.symbol;
        ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
        std::vector<ViewEvent> events;
        window->take_events(events);
        ASSERT_EQ(events.size(), 1u) << key.name;
        EXPECT_EQ(events[0].kind, ViewEvent::Kind::key) << key.name;
        EXPECT_EQ(events[0].bios_key, key.bios_word) << key.name;
    }
}

TEST(Keys, TheTerminalGivesEachKeyItsBiosWord) {
    for (const KeyCase& key : KEYS) {
        EXPECT_EQ(bios_key_for_character(key.terminal_byte), key.bios_word) << key.name;
    }
}
} // namespace
