#include "host/window/server_scaling.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xrender.h>
#include <cstring>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <vector>

namespace {
// Whether the server refused the shared memory (as one outside this machine's IPC namespace
// does): asked once, on the thread that talks to X.
bool attach_refused = false;
int on_attach_error(Display*, XErrorEvent*) {
    attach_refused = true;
    return 0;
}

// The source position the server samples for window pixel `i` is start + i * step in 16.16
// fixed point, taken down to a whole pixel; `start` may be off by a unit either way after the
// server's rounding.
bool samples_as_ours(int64_t step, int64_t start, int source_length, int target_length) {
    for (int64_t slack = -1; slack <= 1; ++slack) {
        for (int i = 0; i < target_length; ++i) {
            const int64_t sampled = (start + slack + i * step) >> 16;
            if (sampled != source_of(i, source_length, target_length)) {
                return false;
            }
        }
    }
    return true;
}

// Fixed-point steps, with the sampling point moved from each window pixel's centre to a
// little past its left (top) edge, where the window's own scaler takes it.
constexpr int64_t NUDGE = 1024; // 1/64 of a pixel
int64_t fixed_step(int source_length, int target_length) {
    return (int64_t{source_length} * 65536 + target_length / 2) / target_length;
}
int64_t fixed_offset(int64_t step) {
    return NUDGE - step / 2;
}

class RenderScaling final : public ServerScaling {
  public:
    RenderScaling(Display* display, Window window, Visual* visual, int depth, PixelSize picture,
                  PixelSize at)
        : display_(display), window_(window), picture_size_(picture) {
        pixmap_ =
            XCreatePixmap(display, window, static_cast<unsigned>(picture.width),
                          static_cast<unsigned>(picture.height), static_cast<unsigned>(depth));
        gc_ = XCreateGC(display, pixmap_, 0, nullptr);
        XRenderPictFormat* format = XRenderFindVisualFormat(display, visual);
        source_ = XRenderCreatePicture(display, pixmap_, format, 0, nullptr);
        target_ = XRenderCreatePicture(display, window, format, 0, nullptr);
        XRenderSetPictureFilter(display, source_, FilterNearest, nullptr, 0);
        const int64_t step_x = fixed_step(picture.width, at.width);
        const int64_t step_y = fixed_step(picture.height, at.height);
        XTransform transform{};
        transform.matrix[0][0] = static_cast<XFixed>(step_x);
        transform.matrix[0][2] = static_cast<XFixed>(fixed_offset(step_x));
        transform.matrix[1][1] = static_cast<XFixed>(step_y);
        transform.matrix[1][2] = static_cast<XFixed>(fixed_offset(step_y));
        transform.matrix[2][2] = XDoubleToFixed(1);
        XRenderSetPictureTransform(display, source_, &transform);
        // The picture goes through memory shared with the server, as SDL's own window surface
        // does: through the connection, the kernel would copy it twice more.
        image_ = XShmCreateImage(display, visual, static_cast<unsigned>(depth), ZPixmap, nullptr,
                                 &segment_, static_cast<unsigned>(picture.width),
                                 static_cast<unsigned>(picture.height));
        if (image_ == nullptr || image_->bytes_per_line != picture.width * 4) {
            return;
        }
        segment_.shmid = shmget(IPC_PRIVATE,
                                static_cast<size_t>(image_->bytes_per_line) *
                                    static_cast<size_t>(picture.height),
                                IPC_CREAT | 0600);
        if (segment_.shmid < 0) {
            return;
        }
        void* memory = shmat(segment_.shmid, nullptr, 0);
        if (memory == reinterpret_cast<void*>(-1)) {
            shmctl(segment_.shmid, IPC_RMID, nullptr);
            return;
        }
        segment_.shmaddr = image_->data = static_cast<char*>(memory);
        segment_.readOnly = False;
        attach_refused = false;
        const XErrorHandler previous = XSetErrorHandler(on_attach_error);
        const bool asked = XShmAttach(display, &segment_) != False;
        XSync(display, False);
        XSetErrorHandler(previous);
        attached_ = asked && !attach_refused;
        // Once both sides hold it, it is marked to go when they let go, however this ends.
        shmctl(segment_.shmid, IPC_RMID, nullptr);
    }
    ~RenderScaling() override {
        if (attached_) {
            XShmDetach(display_, &segment_);
        }
        XSync(display_, False);
        if (segment_.shmaddr != nullptr) {
            shmdt(segment_.shmaddr);
        }
        if (image_ != nullptr) {
            image_->data = nullptr;
            XDestroyImage(image_);
        }
        XRenderFreePicture(display_, target_);
        XRenderFreePicture(display_, source_);
        XFreeGC(display_, gc_);
        XFreePixmap(display_, pixmap_);
    }
    RenderScaling(const RenderScaling&) = delete;
    RenderScaling& operator=(const RenderScaling&) = delete;

    bool ready() const { return attached_; }

    uint32_t* pixels() override {
        // The server answers the last rows it takes with an event, there by the next picture:
        // reading what has come needs no wait, and a round trip is made only when it has not.
        if (in_use_ && !taken(last_put_)) {
            XEventsQueued(display_, QueuedAfterReading);
            if (!taken(last_put_)) {
                XSync(display_, False);
            }
        }
        in_use_ = false;
        return reinterpret_cast<uint32_t*>(image_->data);
    }

    const uint32_t* sent() const override {
        return reinterpret_cast<const uint32_t*>(image_->data);
    }

    void send_rows(int first, int last) override { runs_.push_back({first, last}); }

    void show(int x, int y, PixelSize at, bool clear) override {
        for (size_t run = 0; run < runs_.size(); ++run) {
            const bool last = run + 1 == runs_.size();
            if (last) {
                last_put_ = NextRequest(display_);
                in_use_ = true;
            }
            XShmPutImage(display_, pixmap_, gc_, image_, 0, runs_[run].first, 0, runs_[run].first,
                         static_cast<unsigned>(picture_size_.width),
                         static_cast<unsigned>(runs_[run].last - runs_[run].first),
                         last ? True : False);
        }
        runs_.clear();
        if (clear) {
            XWindowAttributes attributes{};
            XGetWindowAttributes(display_, window_, &attributes);
            const XRenderColor black{0, 0, 0, 0xFFFF};
            XRenderFillRectangle(display_, PictOpSrc, target_, &black, 0, 0,
                                 static_cast<unsigned>(attributes.width),
                                 static_cast<unsigned>(attributes.height));
        }
        XRenderComposite(display_, PictOpSrc, source_, None, target_, 0, 0, 0, 0, x, y,
                         static_cast<unsigned>(at.width), static_cast<unsigned>(at.height));
        XFlush(display_);
    }

  private:
    struct Rows {
        int first;
        int last;
    };
    // Whether the server has answered request `request` or one after it.
    bool taken(unsigned long request) const {
        return static_cast<long>(LastKnownRequestProcessed(display_) - request) >= 0;
    }

    Display* display_;
    Window window_;
    PixelSize picture_size_;
    Pixmap pixmap_ = 0;
    GC gc_ = nullptr;
    Picture source_ = 0;
    Picture target_ = 0;
    XImage* image_ = nullptr;
    XShmSegmentInfo segment_{};
    bool attached_ = false;
    std::vector<Rows> runs_;     // to be sent with the next show
    unsigned long last_put_ = 0; // the request that sent the last of them
    bool in_use_ = false;        // the server may still be reading the shared picture
};
} // namespace

std::unique_ptr<ServerScaling> open_server_scaling(SDL_Window* window, PixelSize picture,
                                                   PixelSize at) {
    if (at.width <= 0 || at.height <= 0 || picture.width <= 0 || picture.height <= 0) {
        return nullptr;
    }
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
        return nullptr;
    }
    Display* display = info.info.x11.display;
    // Memory is shared only with a server on this machine, as SDL's window surface does.
    const char* name = XDisplayString(display);
    if (name == nullptr || (name[0] != ':' && std::strncmp(name, "unix:", 5) != 0)) {
        return nullptr;
    }
    int event_base = 0;
    int error_base = 0;
    if (XRenderQueryExtension(display, &event_base, &error_base) == False ||
        XShmQueryExtension(display) == False) {
        return nullptr;
    }
    const int64_t step_x = fixed_step(picture.width, at.width);
    const int64_t step_y = fixed_step(picture.height, at.height);
    if (!samples_as_ours(step_x, step_x / 2 + fixed_offset(step_x) - 1, picture.width, at.width) ||
        !samples_as_ours(step_y, step_y / 2 + fixed_offset(step_y) - 1, picture.height,
                         at.height)) {
        return nullptr;
    }
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display, info.info.x11.window, &attributes) == 0 ||
        attributes.depth != 24 || attributes.visual->red_mask != 0xFF0000 ||
        attributes.visual->green_mask != 0xFF00 || attributes.visual->blue_mask != 0xFF ||
        XRenderFindVisualFormat(display, attributes.visual) == nullptr) {
        return nullptr;
    }
    auto scaling = std::make_unique<RenderScaling>(display, info.info.x11.window, attributes.visual,
                                                   attributes.depth, picture, at);
    if (!scaling->ready()) {
        return nullptr;
    }
    return scaling;
}
