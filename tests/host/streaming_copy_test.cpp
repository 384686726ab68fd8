// The window's row copy: every start alignment and length gives exactly the words copied,
// and nothing either side of them is touched.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "host/window/streaming_copy.h"

namespace {
TEST(StreamingCopy, CopiesExactlyTheWordsAtAnyAlignment) {
    for (size_t offset = 0; offset < 4; ++offset) {
        for (size_t words : {0u, 1u, 3u, 4u, 5u, 7u, 8u, 9u, 960u, 1001u}) {
            std::vector<uint32_t> source(words + 8);
            for (size_t i = 0; i < source.size(); ++i) {
                source[i] = static_cast<uint32_t>(0x01000000u * (i % 200) + i);
            }
            alignas(16) uint32_t destination_store[1024 + 16];
            for (uint32_t& word : destination_store) {
                word = 0xDEADBEEF;
            }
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
} // namespace
