// Every form of the blur against the straightforward one, bit for bit, on frames that reach every
// lane and block edge: the block forms split the run into blocks of four or eight pixels and
// carry only the last pixel of each into the next.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "video/blur_forms.h"

namespace {
struct Form {
    const char* name;
    void (*blur)(uint32_t* pixels);
    bool (*available)();
};

bool always() {
    return true;
}

const Form FORMS[] = {
    {"portable", blur_portable, always},
#if TRAILS_BLUR_SSE2
    {"sse2", blur_sse2, always},
#endif
#if TRAILS_BLUR_AVX2
    {"avx2", blur_avx2, processor_has_avx2},
#endif
};

using Frame = std::vector<uint32_t>;

Frame random_frame(unsigned seed) {
    std::mt19937 random(seed);
    Frame frame(FRAME_PIXELS);
    for (uint32_t& p : frame) {
        p = random() & 0xFFFFFF;
    }
    return frame;
}

Frame uniform_frame(uint32_t word) {
    return Frame(FRAME_PIXELS, word);
}

Frame white_pixel_at(int index) {
    Frame frame(FRAME_PIXELS, 0);
    frame[static_cast<size_t>(index)] = 0xFFFFFF;
    return frame;
}

// Random pixels with zeroed spans of `length` every `period` pixels from `offset`, so whole blocks
// have nothing but zero inputs while the pixel entering them is bright, and some zero spans
// straddle block edges.
Frame zero_spans(int offset, int length, int period) {
    Frame frame = random_frame(static_cast<unsigned>(offset * 1000 + length));
    for (int start = offset; start < FRAME_PIXELS; start += period) {
        for (int i = start; i < start + length && i < FRAME_PIXELS; ++i) {
            frame[static_cast<size_t>(i)] = 0;
        }
    }
    return frame;
}

// Bright rows between black ones: the blocks of the black rows see zero only from some sides.
Frame bright_rows_every(int period) {
    Frame frame(FRAME_PIXELS, 0);
    for (int row = 0; row < SCREEN_HEIGHT; row += period) {
        for (int x = 0; x < SCREEN_WIDTH; ++x) {
            frame[static_cast<size_t>(row * SCREEN_WIDTH + x)] = 0xFFFFFF;
        }
    }
    return frame;
}

// Made by the test that uses it: every test process registers all of them by name.
struct NamedFrame {
    std::string name;
    std::function<Frame()> make;
};

std::vector<NamedFrame> frames() {
    std::vector<NamedFrame> list = {
        {"random_1", [] { return random_frame(1); }},
        {"random_2", [] { return random_frame(2); }},
        {"black", [] { return uniform_frame(0); }},
        {"white", [] { return uniform_frame(0xFFFFFF); }},
        {"every_bit_set", [] { return uniform_frame(0xFFFFFFFF); }},
        {"grey_3", [] { return uniform_frame(0x030303); }},
        {"zero_spans_8_from_0", [] { return zero_spans(0, 8, 24); }},
        {"zero_spans_13_from_5", [] { return zero_spans(5, 13, 40); }},
        {"zero_spans_64_from_3", [] { return zero_spans(3, 64, 100); }},
        {"bright_rows_every_3", [] { return bright_rows_every(3); }},
    };
    // A single white pixel at every place in a block of eight, at the ends of a row and of the run.
    for (const int index : {32000, 32001, 32002, 32003, 32004, 32005, 32006, 32007, 321, 322, 639,
                            640, 959, 63678, 63679, 63360}) {
        list.push_back(
            {"white_pixel_at_" + std::to_string(index), [index] { return white_pixel_at(index); }});
    }
    return list;
}

const std::vector<NamedFrame>& all_frames() {
    static const std::vector<NamedFrame> list = frames();
    return list;
}

class BlurForms : public ::testing::TestWithParam<std::tuple<Form, size_t>> {};

// Each frame is blurred again and again, as the show blurs trails over trails.
TEST_P(BlurForms, GiveTheReferencePixelsPassAfterPass) {
    const auto& [form, frame_index] = GetParam();
    if (!form.available()) {
        GTEST_SKIP() << "the processor lacks " << form.name;
    }
    Frame expected = all_frames()[frame_index].make();
    Frame blurred = expected;
    for (int pass = 0; pass < 5; ++pass) {
        blur_reference(expected.data());
        form.blur(blurred.data());
        const auto [got, wanted] = std::mismatch(blurred.begin(), blurred.end(), expected.begin());
        if (got != blurred.end()) {
            const auto i = got - blurred.begin();
            ASSERT_EQ(*got, *wanted) << "pass " << pass << ": first difference at column "
                                     << i % SCREEN_WIDTH << ", row " << i / SCREEN_WIDTH;
        }
    }
}

std::vector<size_t> frame_indices() {
    std::vector<size_t> indices(all_frames().size());
    for (size_t i = 0; i < indices.size(); ++i) {
        indices[i] = i;
    }
    return indices;
}

INSTANTIATE_TEST_SUITE_P(EveryFormAndFrame, BlurForms,
                         ::testing::Combine(::testing::ValuesIn(FORMS),
                                            ::testing::ValuesIn(frame_indices())),
                         [](const ::testing::TestParamInfo<BlurForms::ParamType>& info) {
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    all_frames()[std::get<1>(info.param)].name;
                         });

#if TRAILS_BLUR_HANDING_OUT
struct HandingOut {
    const char* name;
    HandingOutForm form;
    bool (*available)();
};

const HandingOut HANDING_OUT_FORMS[] = {
    {"sse2", {4, blur_sse2_handing_out}, always},
#if TRAILS_BLUR_AVX2
    {"avx2", {8, blur_avx2_handing_out}, processor_has_avx2},
#endif
};

// The run in spans of uneven lengths, as a bank's end cuts it: the pixels are the reference's,
// and each span hands on the row below it as the border's clearing left it.
TEST(BlurForms, HandingOutFormsGiveTheReferencePixelsAndTheRowsBelowAsTheyWere) {
    for (const HandingOut& handing_out : HANDING_OUT_FORMS) {
        if (!handing_out.available()) {
            continue;
        }
        const int block = handing_out.form.block;
        for (const NamedFrame& named : all_frames()) {
            SCOPED_TRACE(std::string(handing_out.name) + " " + named.name);
            Frame expected = named.make();
            blur_reference(expected.data());
            Frame pixels = named.make();
            clear_blur_border(pixels.data());
            const Frame before = pixels;
            uint32_t left = 0;
            int i = blur_up_to_block(pixels.data(), block, left);
            const int blocks_end = (LAST_BLURRED + 1) / block * block;
            Frame below(FRAME_PIXELS, 0xDEADBEEF);
            const int handed_from = i + SCREEN_WIDTH;
            for (int span = 0; i < blocks_end; ++span) {
                const int end = std::min(blocks_end, i + block * (1 + span * 997 % 2011));
                handing_out.form.blur(pixels.data(), i, end, left,
                                      below.data() + (i + SCREEN_WIDTH));
                i = end;
            }
            for (; i <= LAST_BLURRED; ++i) {
                left = blurred_pixel(pixels.data(), i, left);
                pixels[static_cast<size_t>(i)] = left;
            }
            EXPECT_TRUE(pixels == expected);
            EXPECT_TRUE(std::equal(below.begin() + handed_from,
                                   below.begin() + blocks_end + SCREEN_WIDTH,
                                   before.begin() + handed_from));
        }
    }
}
#endif
} // namespace
