// PNG pictures of a headless run: exactly the scan-outs they name, in the shape they are seen.
#include <gtest/gtest.h>

#include <set>

#include "host/core/show_length.h"
#include "media_files.h"
#include "trails_process.h"

namespace {
// A single run writes both the hashes and the screenshots, so each PNG read back can be compared
// with the hash of the same scan-out. The first, a middle and the last index are taken, so an
// offset at either end would show.
TEST(Pictures, ScreenshotsAreTheScanOutsTheyName) {
    ScratchDirectory scratch;
    const std::string last = std::to_string(SHOW_SCAN_OUTS - 1);
    const Finished run = run_trails(
        scratch, {"--headless", "--frame-hashes", "hashes.txt", "--screenshot", "0:first.png",
                  "--screenshot", "1234:middle.png", "--screenshot", last + ":last.png"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<uint64_t> hashes = read_frame_hashes(scratch / "hashes.txt");
    // Must hold before the loop, which indexes the hashes with 1234 and with the last scan-out; a
    // failed ASSERT ends the test here.
    ASSERT_EQ(hashes.size(), static_cast<size_t>(SHOW_SCAN_OUTS));
    for (const auto& [name, index] :
         {std::pair{"first.png", 0}, std::pair{"middle.png", 1234},
          std::pair{"last.png", static_cast<int>(SHOW_SCAN_OUTS - 1)}}) {
        const auto image = read_png(scratch / name);
        ASSERT_TRUE(image) << name;
        ASSERT_EQ(image->width, 320);
        ASSERT_EQ(image->height, 200);
        EXPECT_EQ(picture_hash(image->pixels), hashes[static_cast<size_t>(index)]) << name;
        // The card's pixels are narrower than tall on a 4:3 screen: 6 across, 5 down per unit.
        EXPECT_TRUE(image->has_physical_aspect);
        // With 6 pixels to a unit across and 5 down, 320x200 measures 320/6 = 53.3 by 200/5 = 40
        // units, which is 4:3.
        EXPECT_EQ(image->pixels_per_unit_x, 6u);
        EXPECT_EQ(image->pixels_per_unit_y, 5u);
    }
}

struct Shape {
    // Becomes the last part of the test's name through the generator below, so it must be unique
    // and hold only characters GoogleTest accepts there.
    const char* name;
    std::vector<std::string> arguments;
    int width;
    int height;
    // Expected presence of the physical aspect in the PNG.
    bool marks_pixel_shape;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of the raw
// bytes of the struct.
void PrintTo(const Shape& c, std::ostream* out) {
    *out << c.name;
}

class ScreenshotShape : public testing::TestWithParam<Shape> {};

TEST_P(ScreenshotShape, FollowsTheOptions) {
    ScratchDirectory scratch;
    std::vector<std::string> arguments{"--headless", "--key-at", "20", "--screenshot", "5:s.png"};
    // The case's own options follow the common ones; for "Card" nothing is added, which tests the
    // defaults.
    arguments.insert(arguments.end(), GetParam().arguments.begin(), GetParam().arguments.end());
    const Finished run = run_trails(scratch, arguments);
    ASSERT_EQ(run.status, 0) << run.err;
    const auto image = read_png(scratch / "s.png");
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, GetParam().width);
    EXPECT_EQ(image->height, GetParam().height);
    EXPECT_EQ(image->has_physical_aspect, GetParam().marks_pixel_shape);
}

// Only the card's own 320x200 in 4:3 shape needs the mark. 640x480 is 4:3 with square pixels
// already, and --square-pixels takes 320x200, or three times that, 960x600, as it stands.
INSTANTIATE_TEST_SUITE_P(
    Pictures, ScreenshotShape,
    testing::Values(
        Shape{"Card", {}, 320, 200, true},
        Shape{"Sized", {"--picture-size", "640x480"}, 640, 480, false},
        Shape{"Square", {"--square-pixels"}, 320, 200, false},
        Shape{"SquareSized", {"--picture-size", "960x600", "--square-pixels"}, 960, 600, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Pictures, PngDirectoryHoldsEveryScanOut) {
    ScratchDirectory scratch;
    const Finished run = run_trails(scratch, {"--headless", "--key-at", "150", "--frame-hashes",
                                              "hashes.txt", "--png-dir", "frames"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<uint64_t> hashes = read_frame_hashes(scratch / "hashes.txt");
    // Without this, an empty or very short list of hashes would let the loop pass having checked
    // little or nothing.
    ASSERT_GT(hashes.size(), 10u);
    for (size_t i = 0; i < hashes.size(); ++i) {
        // Room for the longest 64-bit index: 7 characters of directory, 20 digits, 4 of extension
        // and the terminator make 32.
        char name[32];
        // Names are padded to five digits, so index 42 is frames/00042.png.
        std::snprintf(name, sizeof name, "frames/%05zu.png", i);
        const auto image = read_png(scratch / name);
        ASSERT_TRUE(image) << name;
        EXPECT_EQ(picture_hash(image->pixels), hashes[i]) << name;
    }
    EXPECT_FALSE(file_exists(scratch / ("frames/" + std::to_string(hashes.size()) + ".png")));
}

// One thumbnail per second: 39 for the show's 38.9 seconds, six to a row, each a different
// moment of the show.
TEST(Pictures, ContactSheetShowsTheWholeShow) {
    ScratchDirectory scratch;
    const Finished run = run_trails(scratch, {"--headless", "--contact-sheet", "sheet.png"});
    ASSERT_EQ(run.status, 0) << run.err;
    const auto sheet = read_png(scratch / "sheet.png");
    ASSERT_TRUE(sheet);
    constexpr int GAP = 8;
    constexpr int TITLE = 30;
    constexpr int CELL_WIDTH = 160 + GAP;
    constexpr int CELL_HEIGHT = 120 + 12 + GAP;
    // Each cell brings the gap on its right and the leading GAP is the left margin: 8 + 6 * 168 =
    // 1016.
    EXPECT_EQ(sheet->width, GAP + 6 * CELL_WIDTH);
    // 39 thumbnails at six to a row fill six rows and put three in a seventh: 30 + 7 * 140 = 1010.
    EXPECT_EQ(sheet->height, TITLE + 7 * CELL_HEIGHT);
    std::set<uint64_t> distinct;
    for (int i = 0; i < 39; ++i) {
        std::vector<uint32_t> thumbnail;
        // Thumbnail 38, the last, is in column 2 of row 6: left = 8 + 2 * 168 = 344, top = 30 + 6
        // * 140 = 870.
        const int left = GAP + (i % 6) * CELL_WIDTH;
        const int top = TITLE + (i / 6) * CELL_HEIGHT;
        for (int y = top; y < top + 120; ++y) {
            for (int x = left; x < left + 160; ++x) {
                thumbnail.push_back(sheet->pixels[static_cast<size_t>(y) * sheet->width + x]);
            }
        }
        distinct.insert(picture_hash(thumbnail));
    }
    // The set drops equal thumbnails, so up to nine of the 39 may repeat another.
    EXPECT_GE(distinct.size(), 30u);
}

// A short run's sheet, of one thumbnail, is still as wide as its title: the title ends before
// the margin on the right, which is as plain as the one on the left.
TEST(Pictures, ContactSheetOfAShortRunHoldsItsTitle) {
    ScratchDirectory scratch;
    const Finished run =
        run_trails(scratch, {"--headless", "--key-at", "5", "--contact-sheet", "sheet.png"});
    ASSERT_EQ(run.status, 0) << run.err;
    const auto sheet = read_png(scratch / "sheet.png");
    ASSERT_TRUE(sheet);
    constexpr int GAP = 8;
    constexpr int TITLE = 30;
    // The corner pixel lies in the margin and serves as the reference for the plain colour.
    const uint32_t background = sheet->pixels[0];
    int lit_right_of_thumbnail = 0;
    for (int y = 0; y < TITLE; ++y) {
        for (int x = 0; x < sheet->width; ++x) {
            const bool in_margin = x < GAP || x >= sheet->width - GAP;
            const uint32_t pixel = sheet->pixels[static_cast<size_t>(y) * sheet->width + x];
            if (in_margin) {
                EXPECT_EQ(pixel, background) << x << "," << y;
            } else if (x >= GAP + 160 + GAP && pixel != background) {
                ++lit_right_of_thumbnail;
            }
        }
    }
    // A sheet only as wide as its thumbnail would end at column 8 + 160 + 8 = 176 and count
    // nothing here. This also keeps the margin check from passing on a missing title.
    EXPECT_GT(lit_right_of_thumbnail, 0);
}
} // namespace
