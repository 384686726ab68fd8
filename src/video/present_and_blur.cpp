#include "video/present_and_blur.h"

#include "video/blur_forms.h"
#include "video/frame_buffer.h"
#include "video/presentation.h"

#if TRAILS_BLUR_HANDING_OUT
#include <cstring>

#include "platform/runtime.h"
#include "vbe/vbe.h"

namespace {
constexpr int BANK_PIXELS = WINDOW_BYTES / 4;
constexpr int BANKS = (FRAME_PIXELS + BANK_PIXELS - 1) / BANK_PIXELS;

// What the border's clearing takes from the frame before it is presented: the first and last
// columns, and the last row (the first rows are presented before the clearing).
struct OldBorder {
    uint32_t left[SCREEN_HEIGHT];
    uint32_t right[SCREEN_HEIGHT];
    uint32_t bottom[SCREEN_WIDTH];
};

void save_border(OldBorder& border) {
    for (int row = 0; row < SCREEN_HEIGHT; ++row) {
        border.left[row] = FrameBuffer[row * SCREEN_WIDTH];
        border.right[row] = FrameBuffer[row * SCREEN_WIDTH + SCREEN_WIDTH - 1];
    }
    std::memcpy(border.bottom, FrameBuffer + FRAME_PIXELS - SCREEN_WIDTH, sizeof border.bottom);
}

// Where the frame's pixels go: bank by bank through the window, as present_frame() selects them,
// or through the linear buffer once a bank is refused with the buffer mapped.
class Display {
  public:
    Display() {
        if (!linear_presentation) {
            select(0);
        }
        if (linear_presentation) {
            to_linear_buffer();
        }
    }

    // Pixel `index` of the frame in display memory; a pixel of a later bank selects that bank.
    uint32_t* at(int index) {
        while (!linear_presentation && index >= bank_end_) {
            select(bank_ + 1);
            if (linear_presentation) {
                to_linear_buffer();
            }
        }
        return view_ + (index - view_first_);
    }

    // The last bank is followed by bank 0, as after present_frame(); a refusal there moves the
    // next frames to the linear buffer.
    void finish() {
        if (!linear_presentation) {
            set_display_bank(0);
            if (linear_presentation) {
                to_linear_buffer();
            }
        }
    }

  private:
    void select(int bank) {
        bank_ = bank;
        set_display_bank(static_cast<uint16_t>(bank));
        if (linear_presentation) {
            return;
        }
        view_first_ = bank * BANK_PIXELS;
        bank_end_ = bank + 1 < BANKS ? view_first_ + BANK_PIXELS : FRAME_PIXELS;
        const auto bytes = static_cast<uint32_t>(bank_end_ - view_first_) * 4;
        view_ = reinterpret_cast<uint32_t*>(linear_memory(WINDOW_ADDRESS, bytes));
    }

    // The whole frame's range of the buffer, as present_frame()'s copy checks it. What the banks
    // before took already lies there: bank b's window shows display memory from b * 64 KB.
    void to_linear_buffer() {
        view_ = reinterpret_cast<uint32_t*>(
            far_memory(linear_buffer_selector, 0, static_cast<uint32_t>(FRAME_BYTES)));
        view_first_ = 0;
    }

    int bank_ = 0;
    int bank_end_ = 0;
    int view_first_ = 0;
    uint32_t* view_ = nullptr;
};

// The border's pixels among [from, to) as its clearing found them; `out` shows pixel `from`, and
// the range lies in one bank.
void put_old_border(uint32_t* out, const OldBorder& border, int from, int to) {
    for (int row = from / SCREEN_WIDTH; row * SCREEN_WIDTH < to; ++row) {
        const int first = row * SCREEN_WIDTH;
        const int last = first + SCREEN_WIDTH - 1;
        if (row == SCREEN_HEIGHT - 1) {
            const int begin = first > from ? first : from;
            const int end = last + 1 < to ? last + 1 : to;
            std::memcpy(out + (begin - from), border.bottom + (begin - first),
                        static_cast<size_t>(end - begin) * 4);
            continue;
        }
        if (first >= from) {
            out[first - from] = border.left[row];
        }
        if (last < to) {
            out[last - from] = border.right[row];
        }
    }
}
} // namespace

void present_and_blur_frame() {
    static const HandingOutForm form = handing_out_blur();
    uint32_t* const pixels = FrameBuffer;
    Display display;
    // Up to the row below the first block, the frame goes out before the blur starts.
    const int first_block = (FIRST_BLURRED + form.block - 1) / form.block * form.block;
    const int blocks_end = (LAST_BLURRED + 1) / form.block * form.block;
    std::memcpy(display.at(0), pixels, static_cast<size_t>(first_block + SCREEN_WIDTH) * 4);

    OldBorder border;
    save_border(border);
    clear_blur_border(pixels);
    uint32_t left = 0;
    int i = blur_up_to_block(pixels, form.block, left);
    // The blocks bank by bank, each handing on the row below it; then the border as it was.
    int handed = i + SCREEN_WIDTH;
    while (i < blocks_end) {
        const int bank_end = (handed / BANK_PIXELS + 1) * BANK_PIXELS;
        const int end = bank_end - SCREEN_WIDTH < blocks_end ? bank_end - SCREEN_WIDTH : blocks_end;
        uint32_t* const below = display.at(handed);
        form.blur(pixels, i, end, left, below);
        put_old_border(below, border, handed, end + SCREEN_WIDTH);
        i = end;
        handed = end + SCREEN_WIDTH;
    }
    put_old_border(display.at(handed), border, handed, FRAME_PIXELS);
    blur_after_blocks(pixels, i);
    display.finish();
}
#endif
