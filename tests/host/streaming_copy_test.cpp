// The window's row copy: every start alignment and length gives exactly the words copied,
// and nothing either side of them is touched. The widening copy: each row it writes holds every
// pixel `factor` times and nothing beyond, and what it has no vector form for is left alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <vector>

#include "host/window/streaming_copy.h"

namespace {
TEST(StreamingCopy, CopiesExactlyTheWordsAtAnyAlignment) {
    for (size_t offset = 0; offset < 4; ++offset) {
        // The lengths sit on and around multiples of four words (16 bytes): nothing, less than one
        // block, whole blocks, and blocks with one or three words left over.
        for (size_t words : {0u, 1u, 3u, 4u, 5u, 7u, 8u, 9u, 960u, 1001u}) {
            std::vector<uint32_t> source(words + 8);
            for (size_t i = 0; i < source.size(); ++i) {
                // The top byte stays below 200 and the low bytes hold the index, so every word
                // differs and none equals the 0xDEADBEEF fill, whose top byte is 222.
                source[i] = static_cast<uint32_t>(0x01000000u * (i % 200) + i);
            }
            alignas(16) uint32_t destination_store[1024 + 16];
            for (uint32_t& word : destination_store) {
                word = 0xDEADBEEF;
            }
            // Four words are 16 bytes, so offset alone sets the alignment, and destination[-1] is
            // still inside the store. The furthest guard is at 4 + 3 + 1001 = 1008, within its
            // 1040 words.
            uint32_t* destination = destination_store + 4 + offset;
            copy_streaming(destination, source.data() + 1, words);
            finish_streaming_copies();
            for (size_t i = 0; i < words; ++i) {
                ASSERT_EQ(destination[i], source[i + 1]) << offset << " " << words << " " << i;
            }
            EXPECT_EQ(destination[-1], 0xDEADBEEFu) << offset << " " << words;
            EXPECT_EQ(destination[words], 0xDEADBEEFu) << offset << " " << words;
        }
    }
}

TEST(StreamingCopy, WidensIntoEveryRowOrRefusesWithoutWriting) {
    struct Case {
        int factor;
        int width;
        size_t misaligned_row; // a row moved off 16 bytes, or none (rows.size())
        bool widened;
    };
    // Factors 2, 3 and 4 are taken at widths divisible by four. Each refused case breaks one
    // condition: factor 1, factor 5, width 318, or row 1 off its alignment.
    const Case cases[] = {{2, 320, 3, true},  {3, 320, 3, true},  {4, 8, 3, true},
                          {3, 4, 3, true},    {1, 320, 3, false}, {5, 320, 3, false},
                          {3, 318, 3, false}, {3, 320, 1, false}};
    std::vector<uint32_t> source(320);
    for (size_t i = 0; i < source.size(); ++i) {
        source[i] = static_cast<uint32_t>(0x00010203u * i + 7);
    }
    for (const Case& c : cases) {
        const size_t row_words = static_cast<size_t>(c.width) * c.factor;
        // A row is 1600 + 8 = 1608 words, or 6432 bytes, a multiple of 16, so aligning the array
        // aligns all three rows.
        alignas(16) static uint32_t store[3][320 * 5 + 8];
        uint32_t* rows[3];
        for (size_t row = 0; row < 3; ++row) {
            std::fill(std::begin(store[row]), std::end(store[row]), 0xDEADBEEFu);
            rows[row] = store[row] + 4 + (row == c.misaligned_row ? 1 : 0);
        }
        const bool widened = widen_streaming(rows, 3, source.data(), c.width, c.factor);
        finish_streaming_copies();
        ASSERT_EQ(widened, c.widened) << c.factor << " " << c.width;
        for (size_t row = 0; row < 3; ++row) {
            for (size_t x = 0; x < row_words; ++x) {
                // With factor 3, x = 0, 1, 2 expect source[0] and x = 3 expects source[1]. After a
                // refusal even the aligned rows must still hold the fill, so checking has to come
                // before writing.
                const uint32_t expected =
                    widened ? source[x / static_cast<size_t>(c.factor)] : 0xDEADBEEFu;
                ASSERT_EQ(rows[row][x], expected) << c.factor << " " << row << " " << x;
            }
            EXPECT_EQ(rows[row][-1], 0xDEADBEEFu) << c.factor << " " << row;
            EXPECT_EQ(rows[row][row_words], 0xDEADBEEFu) << c.factor << " " << row;
        }
    }
}
} // namespace
