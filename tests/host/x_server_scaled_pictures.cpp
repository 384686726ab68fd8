// Shows the window a run of pictures whose rows change in turn, on the display DISPLAY names,
// and reads the window back after each: ends with 0 when the X server scaled every one and the
// window showed each exactly, also once a layer has the window draw the picture itself.
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cstdio>
#include <random>
#include <vector>

#include "host/image/window_layout.h"
#include "host/window/leak_suppressions.h"
#include "host/window/sdl_window.h"

namespace {
constexpr int WIDTH = 320;
constexpr int HEIGHT = 200;

// Window pixels that are not the card pixel the scaler picks, outside `skip`.
int wrong_pixels(SDL_Window* window, const std::vector<uint32_t>& picture, Placement skip) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
        return -1;
    }
    Display* display = info.info.x11.display;
    XSync(display, False);
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(window, &width, &height);
    XImage* image = XGetImage(display, info.info.x11.window, 0, 0, static_cast<unsigned>(width),
                              static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (image == nullptr) {
        return -1;
    }
    const Placement at = place_picture({width, height}, {WIDTH, HEIGHT}, {4, 3}, false);
    int wrong = 0;
    for (int y = at.y; y < at.y + at.height; ++y) {
        for (int x = at.x; x < at.x + at.width; ++x) {
            if (x >= skip.x && x < skip.x + skip.width && y >= skip.y && y < skip.y + skip.height) {
                continue;
            }
            const uint32_t expected = picture[static_cast<size_t>(
                (y - at.y) * HEIGHT / at.height * WIDTH + (x - at.x) * WIDTH / at.width)];
            wrong += (XGetPixel(image, x, y) & 0xFFFFFF) != expected;
        }
    }
    XDestroyImage(image);
    return wrong;
}

void change_rows(std::vector<uint32_t>& picture, int first, int last) {
    for (size_t at = static_cast<size_t>(first) * WIDTH; at < static_cast<size_t>(last) * WIDTH;
         ++at) {
        picture[at] ^= 0x808080;
    }
}
} // namespace

int main() {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "no display: %s\n", SDL_GetError());
        return 2;
    }
    int failures = 0;
    {
        WindowSettings settings;
        settings.size = {640, 480};
        const std::unique_ptr<SdlWindow> window = SdlWindow::open(settings);
        std::mt19937 random(3);
        std::vector<uint32_t> picture(WIDTH * HEIGHT);
        for (uint32_t& pixel : picture) {
            pixel = random() & 0xFFFFFF;
        }
        // Rows that change in one picture and stay in the next, change back, or never change;
        // and a picture the same as the one before.
        const int changes[][2] = {{0, 0}, {10, 20}, {30, 40}, {30, 40}, {10, 20}, {0, 0}, {15, 35}};
        int64_t index = 0;
        for (const auto& rows : changes) {
            change_rows(picture, rows[0], rows[1]);
            window->show({index, WIDTH, HEIGHT, picture.data()});
            const int wrong = wrong_pixels(window->sdl_window(), picture, {});
            std::printf("picture %lld: %d wrong, %s\n", static_cast<long long>(index), wrong,
                        window->server_scales() ? "scaled by the server" : "scaled here");
            failures += wrong != 0 || (index > 0 && !window->server_scales());
            ++index;
        }
        // A layer: the window draws the picture the server has on its own surface.
        OverlayLayer layer;
        layer.clear({640, 480});
        const Placement covered{0, 0, 40, 20};
        layer.fill(covered, 0xFFFFFFFF);
        window->show_overlay(&layer);
        const int wrong = wrong_pixels(window->sdl_window(), picture, covered);
        std::printf("under a layer: %d wrong, %s\n", wrong,
                    window->server_scales() ? "scaled by the server" : "scaled here");
        failures += wrong != 0;
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return failures == 0 ? 0 : 1;
}
