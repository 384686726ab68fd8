/*
 * Gathers evenly spaced thumbnails while the show runs and turns them into one PNG. Scan-outs that
 * fall on the current interval are scaled down and held in memory; when the store is full, the
 * interval doubles and the held set is thinned to match. At the end the title, thumbnails and
 * labels are laid out in a grid and written, or the file is abandoned if there are none.
 */
#include "host/png/contact_sheet.h"

#include <algorithm>
#include <cstdio>

#include "host/core/show_length.h"
#include "host/image/bitmap_font.h"
#include "host/png/png_file.h"

namespace {
constexpr int SCAN_OUTS_PER_THUMBNAIL = 70; // one a second
// Those of a whole show: the most a sheet holds.
constexpr size_t MOST_THUMBNAILS =
    (SHOW_SCAN_OUTS + SCAN_OUTS_PER_THUMBNAIL - 1) / SCAN_OUTS_PER_THUMBNAIL;
constexpr int COLUMNS = 6;
constexpr int GAP = 8;
constexpr int LABEL_HEIGHT = GLYPH_HEIGHT + 5;
constexpr int TITLE_SCALE = 2;
constexpr int TITLE_HEIGHT = GLYPH_HEIGHT * TITLE_SCALE + 2 * GAP;
constexpr uint32_t BACKGROUND = 0x181818;
constexpr uint32_t LABEL_COLOUR = 0xB0B0B0;
constexpr uint32_t TITLE_COLOUR = 0xE0E0E0;

// Whole seconds at 70 scan-outs a second, rounded down: scan-out 4550 is second 65 and gives
// "1:05".
std::string time_text(int64_t scan_out) {
    const int64_t seconds = scan_out / 70;
    char text[32];
    std::snprintf(text, sizeof text, "%lld:%02lld", static_cast<long long>(seconds / 60),
                  static_cast<long long>(seconds % 60));
    return text;
}
} // namespace

ContactSheet::ContactSheet(const std::string& path, Ratio aspect, NewFolders& folders)
    : thumbnail_size_{160, 160 * aspect.den / aspect.num}, file_(folders.make_folder_of(path)),
      interval_(SCAN_OUTS_PER_THUMBNAIL) {}

void ContactSheet::take(const ScanOut& picture) {
    // Counted before the interval check, since the title gives the length of the run, skipped
    // scan-outs included.
    scan_outs_ = picture.index + 1;
    if (picture.index % interval_ != 0) {
        return;
    }
    if (thumbnails_.size() == MOST_THUMBNAILS) {
        // Held indices are multiples of the old interval, so dropping those that miss the doubled
        // one keeps the spacing even: 0, 70, 140, 210 becomes 0, 140. The newcomer must then pass
        // the new interval too.
        interval_ *= 2;
        std::erase_if(thumbnails_, [&](const Thumbnail& t) { return t.scan_out % interval_ != 0; });
        if (picture.index % interval_ != 0) {
            return;
        }
    }
    thumbnails_.push_back({picture.index, scale_area(picture.pixels, picture.width, picture.height,
                                                     thumbnail_size_)});
}

Picture ContactSheet::compose() const {
    const int count = static_cast<int>(thumbnails_.size());
    // At least one column even with no thumbnails, as the row count divides by it. Thirteen
    // thumbnails give 6 columns and (13 + 5) / 6 = 3 rows.
    const int columns = std::min(COLUMNS, std::max(count, 1));
    const int rows = (count + columns - 1) / columns;
    const int cell_width = thumbnail_size_.width + GAP;
    const int cell_height = thumbnail_size_.height + LABEL_HEIGHT + GAP;
    char title[96];
    // Tenths of a second, rounded to the nearest by adding half of 70: 100 scan-outs give 1035 /
    // 70 = 14, shown as 1.4 s.
    const long long tenths = (scan_outs_ * 10 + 35) / 70;
    std::snprintf(title, sizeof title, "trails  %lld scan-outs  %lld.%lld s",
                  static_cast<long long>(scan_outs_), tenths / 10, tenths % 10);
    // A sheet of a few thumbnails is still wide enough for its title.
    const int width =
        std::max(GAP + columns * cell_width, 2 * GAP + text_width(title, TITLE_SCALE));
    Picture sheet{width, TITLE_HEIGHT + rows * cell_height, {}};
    sheet.pixels.assign(static_cast<size_t>(sheet.width) * sheet.height, BACKGROUND);
    draw_text(sheet, GAP, GAP, title, TITLE_COLOUR, TITLE_SCALE);

    for (int i = 0; i < count; ++i) {
        const Thumbnail& thumbnail = thumbnails_[static_cast<size_t>(i)];
        const int left = GAP + (i % columns) * cell_width;
        const int top = TITLE_HEIGHT + (i / columns) * cell_height;
        for (int y = 0; y < thumbnail_size_.height; ++y) {
            for (int x = 0; x < thumbnail_size_.width; ++x) {
                sheet.at(left + x, top + y) =
                    thumbnail.picture.pixels[static_cast<size_t>(y) * thumbnail_size_.width + x];
            }
        }
        const std::string label =
            time_text(thumbnail.scan_out) + "  #" + std::to_string(thumbnail.scan_out);
        draw_text(sheet, left, top + thumbnail_size_.height + 3, label, LABEL_COLOUR, 1);
    }
    return sheet;
}

std::string ContactSheet::missing(int64_t) const {
    return thumbnails_.empty() ? file_.path() + " not written: the show made no picture"
                               : std::string();
}

void ContactSheet::finish() {
    if (thumbnails_.empty()) {
        file_.abandon();
        return;
    }
    // Square pixels, because the thumbnails were already scaled to the display's shape.
    write_png(file_, compose(), Ratio{1, 1}, PngCompression::small);
    file_.finish();
}
