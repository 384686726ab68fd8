// The whole show, frame by frame, against the scan-outs recorded from a run whose scenes had
// passed their value tests. Any change to a single pixel of any frame shows up here.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

namespace {

struct Recording {
    const char* name;
    const char* key_option; // extra arguments for the run, or ""
    const char* file;
};

void PrintTo(const Recording& c, std::ostream* out) {
    *out << c.name;
}

// A file that cannot be opened gives an empty list, not an error, so the caller has to check for
// that.
std::vector<std::string> read_lines(const std::string& path) {
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

class ShowRecording : public ::testing::TestWithParam<Recording> {};

TEST_P(ShowRecording, ScanOutsMatchTheRecordedHashes) {
    const Recording& recording = GetParam();
    // mkstemp writes the unique name over the six X's in place, so this string cannot be const.
    // Only the name is needed: the descriptor is closed and the show writes the file itself.
    std::string output = ::testing::TempDir() + "trails-hashes-XXXXXX";
    const int fd = mkstemp(output.data());
    ASSERT_GE(fd, 0);
    close(fd);

    // The paths are quoted for the shell, but the key option is left bare so that "--key-at 300"
    // splits into two arguments.
    const std::string command = std::string("'") + TRAILS_EXECUTABLE + "' --headless " +
                                recording.key_option + " --frame-hashes '" + output + "'";
    const int status = std::system(command.c_str());
    const std::vector<std::string> actual = read_lines(output);
    // Removed before the first check that can end the test, so a failed run leaves no file behind.
    std::remove(output.c_str());
    ASSERT_EQ(status, 0) << command;

    const std::vector<std::string> expected =
        read_lines(std::string(TRAILS_SOURCE_DIR) + "/tests/data/" + recording.file);
    ASSERT_FALSE(expected.empty()) << recording.file;
    // Stops at the first difference. If one list is only a beginning of the other, this loop
    // passes and the size check after it fails.
    for (size_t i = 0; i < expected.size() && i < actual.size(); ++i) {
        ASSERT_EQ(actual[i], expected[i]) << "first differing scan-out, line " << i + 1;
    }
    EXPECT_EQ(actual.size(), expected.size());
}

INSTANTIATE_TEST_SUITE_P(
    Runs, ShowRecording,
    ::testing::Values(Recording{"NoKey", "", "hashes-nokey.txt"},
                      Recording{"KeyFromTheStart", "--key-at start", "hashes-key-start.txt"},
                      Recording{"KeyAtRetrace300", "--key-at 300", "hashes-key-300.txt"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
