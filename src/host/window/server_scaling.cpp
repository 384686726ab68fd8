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

#include "host/window/streaming_copy.h"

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
        : display_(display), window_(window), picture_size_(picture),
          changed_before_(static_cast<size_t>(picture.height)) {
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
        // does: through the connection, the kernel would copy it twice more. Two pictures in
        // turn, so that one is written while the server may still read the other.
        attached_ = true;
        for (Shared& shared : shared_) {
            attached_ = attached_ && attach(shared, visual, depth);
        }
    }
    ~RenderScaling() override {
        for (Shared& shared : shared_) {
            if (shared.attached) {
                XShmDetach(display_, &shared.segment);
            }
        }
        XSync(display_, False);
        for (Shared& shared : shared_) {
            if (shared.segment.shmaddr != nullptr) {
                shmdt(shared.segment.shmaddr);
            }
            if (shared.image != nullptr) {
                shared.image->data = nullptr;
                XDestroyImage(shared.image);
            }
        }
        XRenderFreePicture(display_, target_);
        XRenderFreePicture(display_, source_);
        XFreeGC(display_, gc_);
        XFreePixmap(display_, pixmap_);
    }
    RenderScaling(const RenderScaling&) = delete;
    RenderScaling& operator=(const RenderScaling&) = delete;

    bool ready() const { return attached_; }

    const uint32_t* sent() const override { return words(shared_[current_]); }

    void take(const uint32_t* picture, std::vector<bool>& changed) override {
        Shared& next = shared_[1 - current_];
        wait_until_read(next);
        const uint32_t* before = words(shared_[current_]);
        uint32_t* into = words(next);
        const size_t width = static_cast<size_t>(picture_size_.width);
        bool any = false;
        for (size_t y = 0; y < changed.size(); ++y) {
            const size_t row = y * width;
            changed[y] = std::memcmp(before + row, picture + row, width * 4) != 0;
            any = any || changed[y];
            // The other picture is the one before the last: it lacks the rows changed then.
            // Streamed: after a frame's sleep, reading its lines in before writing them is
            // most of what a cached copy would cost.
            if (changed[y] || changed_before_[y]) {
                copy_streaming(into + row, picture + row, width);
            }
        }
        finish_streaming_copies();
        changed_before_ = changed;
        if (any) {
            current_ = 1 - current_;
        }
    }

    void send_rows(int first, int last) override { runs_.push_back({first, last}); }

    void show(int x, int y, PixelSize at, bool clear) override {
        Shared& shared = shared_[current_];
        for (size_t run = 0; run < runs_.size(); ++run) {
            const bool last = run + 1 == runs_.size();
            // Only the first picture's rows are answered: each answer also tells that the
            // other picture, sent before, has been read.
            const bool answered = last && current_ == 0;
            if (last) {
                shared.last_put = NextRequest(display_);
                shared.in_use = true;
            }
            XShmPutImage(display_, pixmap_, gc_, shared.image, 0, runs_[run].first, 0,
                         runs_[run].first, static_cast<unsigned>(picture_size_.width),
                         static_cast<unsigned>(runs_[run].last - runs_[run].first),
                         answered ? True : False);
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
    struct Shared {
        XImage* image = nullptr;
        XShmSegmentInfo segment{};
        bool attached = false;
        unsigned long last_put = 0; // the request that sent the last of its rows
        bool in_use = false;        // the server may still be reading it
    };
    struct Rows {
        int first;
        int last;
    };

    bool attach(Shared& shared, Visual* visual, int depth) {
        shared.image =
            XShmCreateImage(display_, visual, static_cast<unsigned>(depth), ZPixmap, nullptr,
                            &shared.segment, static_cast<unsigned>(picture_size_.width),
                            static_cast<unsigned>(picture_size_.height));
        if (shared.image == nullptr || shared.image->bytes_per_line != picture_size_.width * 4) {
            return false;
        }
        shared.segment.shmid = shmget(IPC_PRIVATE,
                                      static_cast<size_t>(shared.image->bytes_per_line) *
                                          static_cast<size_t>(picture_size_.height),
                                      IPC_CREAT | 0600);
        if (shared.segment.shmid < 0) {
            return false;
        }
        void* memory = shmat(shared.segment.shmid, nullptr, 0);
        if (memory == reinterpret_cast<void*>(-1)) {
            shmctl(shared.segment.shmid, IPC_RMID, nullptr);
            return false;
        }
        shared.segment.shmaddr = shared.image->data = static_cast<char*>(memory);
        shared.segment.readOnly = False;
        attach_refused = false;
        const XErrorHandler previous = XSetErrorHandler(on_attach_error);
        const bool asked = XShmAttach(display_, &shared.segment) != False;
        XSync(display_, False);
        XSetErrorHandler(previous);
        shared.attached = asked && !attach_refused;
        // Once both sides hold it, it is marked to go when they let go, however this ends.
        shmctl(shared.segment.shmid, IPC_RMID, nullptr);
        return shared.attached;
    }

    static uint32_t* words(const Shared& shared) {
        return reinterpret_cast<uint32_t*>(shared.image->data);
    }

    // The server answers the first picture's rows with an event, which has mostly been read
    // by the time that picture, or the other one sent after it, is written again: reading what
    // has come needs no wait, and a round trip is made only when the answer has not.
    void wait_until_read(Shared& shared) {
        if (shared.in_use && !answered(shared.last_put)) {
            XEventsQueued(display_, QueuedAfterReading);
            if (!answered(shared.last_put)) {
                XSync(display_, False);
            }
        }
        shared.in_use = false;
    }
    // Whether the server has answered request `request` or one after it.
    bool answered(unsigned long request) const {
        return static_cast<long>(LastKnownRequestProcessed(display_) - request) >= 0;
    }

    Display* display_;
    Window window_;
    PixelSize picture_size_;
    Pixmap pixmap_ = 0;
    GC gc_ = nullptr;
    Picture source_ = 0;
    Picture target_ = 0;
    Shared shared_[2];
    int current_ = 0;                  // the picture taken last; the pixmap has its every row
    std::vector<bool> changed_before_; // rows in which the two pictures differ
    std::vector<Rows> runs_;           // to be sent with the next show
    bool attached_ = false;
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
