#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "show/show_test.h"
#include "support/fuzzed_video_bios.h"
#include "vbe/vbe.h"
#include "video/presentation.h"

namespace {
const std::filesystem::path CORPUS = std::filesystem::path(TRAILS_SOURCE_DIR) / "tests/fuzz/corpus";

std::vector<uint8_t> read_input(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void replay(const std::filesystem::path& path) {
    const std::vector<uint8_t> input = read_input(path);
    run_show_start_on_fuzzed_bios(input.data(), input.size());
}

// The fuzzer's corpus, run through the same entry as the fuzzer: no emulated-PC fault, and
// under the sanitizer build no sanitizer report.
TEST(FuzzCorpus, EveryInputRunsWithoutAFault) {
    size_t inputs = 0;
    for (const auto& entry : std::filesystem::directory_iterator(CORPUS)) {
        SCOPED_TRACE(entry.path().filename().string());
        EXPECT_NO_THROW(replay(entry.path()));
        ++inputs;
    }
    EXPECT_GE(inputs, 9u);
    restore_start_up_state();
}

// The hand-made seeds reach the paths they are named after, so the corpus starts the fuzzer
// deep in the layer.
TEST(FuzzCorpus, SeedsReachTheirPaths) {
    replay(CORPUS / "lfb-standard");
    EXPECT_EQ(linear_buffer_mapped, 1);
    EXPECT_EQ(linear_presentation, 0);
    EXPECT_EQ(mode_info.BytesPerScanLine, 1280);

    replay(CORPUS / "lfb-banks-refused");
    EXPECT_EQ(linear_presentation, 1);

    replay(CORPUS / "banked-4k");
    EXPECT_EQ(linear_buffer_mapped, 0);
    EXPECT_EQ(granularity_shift, 4);

    replay(CORPUS / "bad-signature");
    EXPECT_EQ(vbe_status, 2);
    restore_start_up_state();
}
} // namespace
