// The terminal's bottom row: as many cells as the terminal is wide, whatever its width, with
// the status and the scenes in words and the part played in reverse video.
#include <gtest/gtest.h>

#include <regex>

#include "host/terminal/terminal_timeline.h"

namespace {
constexpr ShowScene SCENES[] = {
    {"fractal", 0}, {"burst", 70}, {"fountain", 350}, {"flow", 1400}};

std::string without_attributes(const std::string& row) {
    static const std::regex attributes("\x1b\\[[0-9;]*m");
    return std::regex_replace(row, attributes, "");
}

TEST(TerminalTimeline, FillsTheRowWithTheStatusAndTheScenesWhereTheyFit) {
    struct Case {
        int columns;
        std::vector<std::string> said;
        bool timeline;
    };
    const Case cases[] = {
        {100, {"paused", "0:28.54", "#2000", "fountain", "flow", "1x"}, true},
        {40, {"paused", "0:28.54", "#2000"}, false},
        {12, {"paused"}, false},
        {0, {}, false},
    };
    for (const Case& c : cases) {
        const std::string row = timeline_row({2000, 2721, true, 1.0, SCENES}, c.columns);
        const std::string text = without_attributes(row);
        EXPECT_EQ(text.size(), static_cast<size_t>(c.columns)) << text;
        for (const std::string& word : c.said) {
            EXPECT_NE(text.find(word), std::string::npos) << c.columns << ": " << text;
        }
        EXPECT_EQ(row.find("\x1b[7m") != std::string::npos, c.timeline) << c.columns;
    }
}

// The reverse video ends at the cell of the scan-out: at the start, the first cell only; at
// the end, the whole track.
TEST(TerminalTimeline, ThePartPlayedEndsAtTheScanOutsCell) {
    const auto played = [](int64_t scan_out) {
        const std::string row = timeline_row({scan_out, 2721, false, 2.0, SCENES}, 80);
        const size_t from = row.find("\x1b[7m") + 4;
        return row.substr(from, row.find("\x1b[27m") - from);
    };
    EXPECT_EQ(played(0), "|");
    const std::string all = played(2720);
    EXPECT_EQ(all.back(), '-');
    EXPECT_NE(all.find("|flow"), std::string::npos);
    // The flow's mark is played from its first scan-out on, not a cell before.
    EXPECT_EQ(played(1400).back(), '|');
    EXPECT_NE(played(1300).back(), '|');
}
} // namespace
