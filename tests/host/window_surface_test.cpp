// What the window's own scaler puts on the window surface, read back in memory (SDL's offscreen
// driver): every window pixel is the card pixel nearest-neighbour scaling gives it, the bars are
// black, and a picture that changes only some rows leaves the window exact.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <vector>

#include "host/host_error.h"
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

TEST_P(WindowSurface, ShowsEveryCardPixelWhereScalingPutsIt) {
    ASSERT_EQ(::setenv("SDL_VIDEODRIVER", "offscreen", 1), 0);
    WindowSettings settings;
    settings.size = GetParam().size;
    settings.integer_scale = GetParam().integer_scale;
    std::unique_ptr<SdlWindow> window;
    std::string error;
    try {
        window = SdlWindow::open(settings);
    } catch (const HostError& failure) {
        error = failure.message;
    }
    ::unsetenv("SDL_VIDEODRIVER");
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
} // namespace
