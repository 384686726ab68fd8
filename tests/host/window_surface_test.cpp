// What the window's own scaler puts on the window surface, read back in memory (SDL's offscreen
// driver): every window pixel is the card pixel nearest-neighbour scaling gives it, the bars are
// black, and a picture that changes only some rows leaves the window exact.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <vector>

#include "host/core/host_error.h"
#include "host/window/sdl_window.h"

namespace {
constexpr int WIDTH = 320;
constexpr int HEIGHT = 200;

struct WindowCase {
    const char* name;
    PixelSize size;
    bool integer_scale;
};

void PrintTo(const WindowCase& c, std::ostream* out) {
    *out << c.name;
}

class WindowSurface : public testing::TestWithParam<WindowCase> {};

// The surface against the picture; the count of wrong pixels, and the first one in `where`.
int wrong_pixels(SDL_Surface* surface, const std::vector<uint32_t>& picture, const Placement& at,
                 std::string& where) {
    int wrong = 0;
    for (int y = 0; y < surface->h; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(
            static_cast<const uint8_t*>(surface->pixels) + static_cast<size_t>(y) * surface->pitch);
        for (int x = 0; x < surface->w; ++x) {
            const bool inside =
                x >= at.x && x < at.x + at.width && y >= at.y && y < at.y + at.height;
            const uint32_t expected =
                inside ? picture[static_cast<size_t>((y - at.y) * HEIGHT / at.height * WIDTH +
                                                     (x - at.x) * WIDTH / at.width)]
                       : 0;
            if ((row[x] & 0xFFFFFF) != expected) {
                if (wrong++ == 0) {
                    where = std::to_string(x) + "," + std::to_string(y);
                }
            }
        }
    }
    return wrong;
}

// A window on SDL's offscreen driver, or null with `error` set where there is none.
std::unique_ptr<SdlWindow> open_offscreen(const WindowSettings& settings, std::string& error) {
    std::unique_ptr<SdlWindow> window;
    ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
    try {
        window = SdlWindow::open(settings);
    } catch (const HostError& failure) {
        error = failure.message;
    }
    ::unsetenv("SDL_VIDEODRIVER");
    return window;
}

TEST_P(WindowSurface, ShowsEveryCardPixelWhereScalingPutsIt) {
    WindowSettings settings;
    settings.size = GetParam().size;
    settings.integer_scale = GetParam().integer_scale;
    std::string error;
    const auto window = open_offscreen(settings, error);
    if (!window) {
        GTEST_SKIP() << "SDL has no offscreen video driver here: " << error;
    }
    SDL_Surface* surface = SDL_GetWindowSurface(window->sdl_window());
    ASSERT_NE(surface, nullptr);
    ASSERT_EQ(surface->format->BytesPerPixel, 4);
    const Placement at = place_picture({surface->w, surface->h}, {WIDTH, HEIGHT}, settings.aspect,
                                       settings.integer_scale);

    std::mt19937 random(7);
    std::vector<uint32_t> picture(WIDTH * HEIGHT);
    for (uint32_t& pixel : picture) {
        pixel = random() & 0xFFFFFF;
    }
    window->show({0, WIDTH, HEIGHT, picture.data()});
    std::string where;
    EXPECT_EQ(wrong_pixels(surface, picture, at, where), 0) << "first at " << where;

    // Rows left as they were are not redrawn; those that changed are, wherever they repeat.
    for (const int y : {0, 1, 97, 199}) {
        for (int x = 0; x < WIDTH; ++x) {
            picture[static_cast<size_t>(y * WIDTH + x)] ^= 0x808080;
        }
    }
    window->show({1, WIDTH, HEIGHT, picture.data()});
    EXPECT_EQ(wrong_pixels(surface, picture, at, where), 0) << "first at " << where;
}

INSTANTIATE_TEST_SUITE_P(Window, WindowSurface,
                         testing::Values(WindowCase{"Native320x240", {320, 240}, false},
                                         WindowCase{"Double640x480", {640, 480}, false},
                                         WindowCase{"Triple960x720", {960, 720}, false},
                                         WindowCase{"Uneven333x250", {333, 250}, false},
                                         WindowCase{"WideWithBars1000x600", {1000, 600}, false},
                                         WindowCase{"WholeBlocks1280x1024", {1280, 1024}, true}),
                         [](const auto& info) { return std::string(info.param.name); });
// With the CRT look, the window shows the look of the card's picture at a whole-number scale,
// row for row, also after only some card rows changed.
TEST(WindowCrtSurface, ShowsTheCrtLookAtAWholeNumberScale) {
    WindowSettings settings;
    settings.size = {1000, 850};
    settings.crt = true;
    std::string error;
    const auto window = open_offscreen(settings, error);
    if (!window) {
        GTEST_SKIP() << "SDL has no offscreen video driver here: " << error;
    }
    SDL_Surface* surface = SDL_GetWindowSurface(window->sdl_window());
    ASSERT_NE(surface, nullptr);
    ASSERT_EQ(surface->format->BytesPerPixel, 4);
    const auto placed = place_crt_picture({surface->w, surface->h}, {WIDTH, HEIGHT}, {4, 3});
    ASSERT_TRUE(placed);
    EXPECT_EQ(placed->scale.columns, 3);
    EXPECT_EQ(placed->scale.rows, 2);

    std::mt19937 random(5);
    std::vector<uint32_t> picture(WIDTH * HEIGHT);
    for (uint32_t& pixel : picture) {
        pixel = random() & 0xFFFFFF;
    }
    for (int shown = 0; shown < 2; ++shown) {
        if (shown == 1) {
            for (int x = 0; x < WIDTH; ++x) {
                picture[static_cast<size_t>(50 * WIDTH + x)] ^= 0x808080;
            }
        }
        window->show({shown, WIDTH, HEIGHT, picture.data()});
        const Picture look = crt_picture(picture.data(), WIDTH, HEIGHT, placed->scale);
        int wrong = 0;
        for (int y = 0; y < surface->h; ++y) {
            const auto* row =
                reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(surface->pixels) +
                                                  static_cast<size_t>(y) * surface->pitch);
            for (int x = 0; x < surface->w; ++x) {
                const int lx = x - placed->at.x;
                const int ly = y - placed->at.y;
                const bool inside = lx >= 0 && ly >= 0 && lx < look.width && ly < look.height;
                wrong += (row[x] & 0xFFFFFF) != (inside ? look.at(lx, ly) : 0);
            }
        }
        EXPECT_EQ(wrong, 0) << "picture " << shown;
    }
}
} // namespace
