// The contact sheet of a long run: a glance at all of it, in the memory of one show's.
#include <gtest/gtest.h>

#include <vector>

#include "host/core/show_length.h"
#include "host/png/contact_sheet.h"
#include "trails_process.h"

namespace {
// The sheet of a run of `passes` shows, as a looping run makes it.
Picture sheet_of(int64_t passes, const ScratchDirectory& scratch) {
    NewFolders folders;
    ContactSheet sheet(scratch / "sheet.png", Ratio{4, 3}, folders);
    std::vector<uint32_t> pixels(320 * 200, 0x204060);
    for (int64_t index = 0; index < passes * SHOW_SCAN_OUTS; ++index) {
        sheet.take(ScanOut{index, 320, 200, pixels.data()});
    }
    return sheet.compose();
}

TEST(ContactSheet, StaysTheSizeOfAShowsHoweverLongTheRun) {
    ScratchDirectory scratch;
    const Picture one = sheet_of(1, scratch);
    const Picture forty = sheet_of(40, scratch);
    EXPECT_EQ(forty.width, one.width);
    EXPECT_LE(forty.height, 2 * one.height);
}
} // namespace
