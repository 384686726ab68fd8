// "-" as an output's name: the output goes to standard output, and nothing else does.
#include <gtest/gtest.h>

#include "trails_process.h"

namespace {
// Read during static initialisation, before main runs. read_file gives an empty string for a file
// it cannot open, so a missing reference file shows up as a mismatch in the hash test rather than
// as an error here.
const std::string KEY_AT_START_HASHES =
    read_file(std::string(TRAILS_SOURCE_DIR) + "/tests/data/hashes-key-start.txt");

TEST(StandardOutput, TakesTheFrameHashes) {
    ScratchDirectory scratch;
    const Finished run =
        run_trails(scratch, {"--headless", "--key-at", "start", "--frame-hashes", "-"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, KEY_AT_START_HASHES);
    EXPECT_EQ(run.err, "");
    // names() lists hidden files too, but wait() has already removed the two that captured the
    // output. An empty list therefore means the program left no file behind, not even one called
    // "-".
    EXPECT_TRUE(scratch.names().empty());
}

TEST(StandardOutput, TakesARecordingInTheFormatAskedFor) {
    ScratchDirectory scratch;
    const Finished run = run_trails(
        scratch, {"--headless", "--key-at", "start", "--record", "-", "--format", "y4m"});
    EXPECT_EQ(run.status, 0) << run.err;
    // rfind from position 0 can match only at the very start, so this is a prefix test. The
    // message shows 40 bytes to keep the picture data out of it.
    EXPECT_EQ(run.out.rfind("YUV4MPEG2 W320 H200 ", 0), 0u) << run.out.substr(0, 40);
    const size_t frame_bytes = 6 + 320 * 200 * 3; // "FRAME\n" and three planes at 4:4:4
    const size_t header = run.out.find('\n') + 1;
    // A frame is 6 + 192000 = 192006 bytes, so a remainder of 0 means whole frames with no stray
    // text among them. A bare header would pass this too, hence the next check.
    EXPECT_EQ((run.out.size() - header) % frame_bytes, 0u);
    EXPECT_GT(run.out.size(), header);
    EXPECT_TRUE(scratch.names().empty());
}

// --format says the format whatever the name says.
TEST(StandardOutput, FormatOutweighsTheName) {
    ScratchDirectory scratch;
    const Finished run = run_trails(
        scratch, {"--headless", "--key-at", "start", "--record", "show.raw", "--format", "y4m"});
    EXPECT_EQ(run.status, 0) << run.err;
    // The relative name lands in the scratch directory because the child is started there.
    EXPECT_EQ(read_file(scratch / "show.raw").rfind("YUV4MPEG2 ", 0), 0u);
}

// Messages call it by its name.
TEST(StandardOutput, IsNamedInMessages) {
    ScratchDirectory scratch;
    const Finished run = run_trails(scratch, {"--headless", "--key-at", "start", "--record", "-",
                                              "--format", "y4m", "--record-range", "3000:"});
    EXPECT_EQ(run.status, 73);
    EXPECT_EQ(run.err.rfind("trails: standard output not written: the show made ", 0), 0u)
        << run.err;
}

struct Words {
    const char* name;
    std::vector<std::string> outputs;
    bool words_on_standard_output;
};

// Must stay in the namespace of Words: GoogleTest finds it by argument-dependent lookup, and would
// otherwise print the raw bytes of the parameter.
void PrintTo(const Words& words, std::ostream* out) {
    *out << words.name;
}

class ShowWords : public testing::TestWithParam<Words> {};

// The show writes its line about a mode it could not set to standard output, unless an output
// has that: then the line goes to standard error.
TEST_P(ShowWords, GoWhereNoOutputIs) {
    ScratchDirectory scratch;
    std::vector<std::string> arguments{"--headless", "--card", "set-fails"};
    arguments.insert(arguments.end(), GetParam().outputs.begin(), GetParam().outputs.end());
    const Finished run = run_trails(scratch, arguments);
    EXPECT_EQ(run.status, 2);
    // Both streams are searched with opposite expectations, so the line has to be on exactly one
    // of them; losing it or writing it twice fails.
    const std::string line = "Cannot initialize mode 320x200x32 (without LFB)!\n";
    EXPECT_EQ(run.out.find(line) != std::string::npos, GetParam().words_on_standard_output)
        << run.out;
    EXPECT_EQ(run.err.find(line) != std::string::npos, !GetParam().words_on_standard_output)
        << run.err;
}

INSTANTIATE_TEST_SUITE_P(
    StandardOutput, ShowWords,
    testing::Values(Words{"NoOutputThere", {}, true},
                    Words{"FileOutputs", {"--frame-hashes", "h.txt"}, true},
                    Words{"Hashes", {"--frame-hashes", "-"}, false},
                    Words{"Recording", {"--record", "-", "--format", "y4m"}, false}),
    [](const auto& info) { return std::string(info.param.name); });
} // namespace
