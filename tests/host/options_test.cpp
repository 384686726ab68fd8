// The command line as users meet it: help, version, and one clear line for every mistake.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include "host/core/show_scenes.h"
#include "host/options/option_values.h"
#include "trails_process.h"

namespace {
// Counts newlines, not pieces of text: "error" without a newline counts 0. An expected count of 1
// therefore also demands that the line is ended.
int count_lines(const std::string& text) {
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

TEST(Options, HelpListsEveryOptionWithItsMeaning) {
    ScratchDirectory scratch;
    const Finished run = run_trails(scratch, {"--help"});
    EXPECT_EQ(run.status, 0);
    // The blank after "--record " matters: without it, --record-size or --record-range alone would
    // satisfy the search.
    for (const char* option : {"--headless",
                               "--terminal",
                               "--window",
                               "--fullscreen",
                               "--integer-scale",
                               "--square-pixels",
                               "--vsync",
                               "--record ",
                               "--record-size",
                               "--record-range",
                               "--screenshot",
                               "--png-dir",
                               "--contact-sheet",
                               "--timing-log",
                               "--real-time",
                               "--version",
                               "--loop",
                               "--crt",
                               "--start-paused",
                               "--seek",
                               "--speed",
                               "--capture-dir",
                               "--format",
                               "--frame-hashes",
                               "Ctrl+P",
                               "Alt+Right",
                               "Alt+Left",
                               "Ctrl+F5",
                               "Ctrl+Shift/Alt+F5",
                               "F1"}) {
        EXPECT_NE(run.out.find(option), std::string::npos) << option;
    }
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);) {
        // The length is in bytes, so a character outside ASCII counts more than once.
        EXPECT_LE(line.size(), 100u) << line;
    }
}

// The statuses listed at the end of --help, and those of the README's table: the same.
TEST(Options, HelpAndReadmeListTheSameExitStatuses) {
    ScratchDirectory scratch;
    const Finished run = run_trails(scratch, {"--help"});
    ASSERT_EQ(run.status, 0);
    std::vector<int> in_help;
    std::istringstream help(run.out.substr(run.out.find("Exit statuses:")));
    for (std::string line; std::getline(help, line);) {
        int status = -1;
        // Only lines that start with a number, after any blanks, convert; the heading and
        // continued descriptions give no conversion and are skipped.
        if (std::sscanf(line.c_str(), " %d ", &status) == 1) {
            in_help.push_back(status);
        }
    }
    const std::string readme = read_file(std::string(TRAILS_SOURCE_DIR) + "/README.md");
    const size_t section = readme.find("### Exit statuses");
    ASSERT_NE(section, std::string::npos);
    // The section ends at the next heading of the same level. If there is none, find returns npos,
    // and substr stops at the end of the text.
    std::istringstream table(readme.substr(section, readme.find("\n### ", section + 1) - section));
    std::vector<int> in_readme;
    for (std::string line; std::getline(table, line);) {
        int status = -1;
        // The table's heading and ruler rows have no number after the first bar, so they drop out.
        if (std::sscanf(line.c_str(), "| %d |", &status) == 1) {
            in_readme.push_back(status);
        }
    }
    // Comparing whole vectors also fixes the order and rules out duplicates. A new exit status has
    // to be added in three places: the help, the README and this list. Statuses 64, 73 and 74 are
    // provoked by the parameterized tests below.
    EXPECT_EQ(in_help, (std::vector<int>{0, 1, 2, 64, 69, 73, 74, 130, 131, 141, 255}));
    EXPECT_EQ(in_readme, in_help);
}

TEST(Options, VersionIsOneLine) {
    ScratchDirectory scratch;
    const Finished run = run_trails(scratch, {"--version"});
    EXPECT_EQ(run.status, 0);
    // rfind from position 0 can only match at the very start, so this is a prefix test. The
    // version number itself is left open and may change without touching the test.
    EXPECT_EQ(run.out.rfind("trails ", 0), 0u);
    EXPECT_EQ(count_lines(run.out), 1);
}

// One wrong command line and what the program must say of it. A new mistake needs only a new row
// in the list below.
struct Misuse {
    // Becomes the last part of the test's name, so it must be unique in its list and made of
    // letters and digits.
    const char* name;
    std::vector<std::string> arguments;
    // A piece of the expected message, not all of it: the rest may be reworded without breaking
    // the row.
    const char* complaint;
};

// GoogleTest finds this overload through the parameter's type, so it has to stay in the namespace
// of Misuse. Without it, a failure would show the parameter as raw bytes.
void PrintTo(const Misuse& misuse, std::ostream* out) {
    *out << misuse.name;
}

// An empty fixture of its own ties the test to Misuse rows and keeps them apart from the
// Unwritable ones.
class BadUsage : public testing::TestWithParam<Misuse> {};

TEST_P(BadUsage, IsOneLineAndStatus64) {
    ScratchDirectory scratch;
    const Finished run = run_trails(scratch, GetParam().arguments);
    EXPECT_EQ(run.status, 64);
    EXPECT_EQ(count_lines(run.err), 1) << run.err;
    EXPECT_NE(run.err.find(GetParam().complaint), std::string::npos) << run.err;
    // Many rows name outputs, such as a.y4m in RangeBackwards. The empty folder shows that a
    // refused command line leaves none of them behind.
    EXPECT_TRUE(scratch.names().empty());
}

// Numeric rows sit just past a limit where they can. A pass has 2721 scan-outs, numbered from 0,
// so --seek 2721 is the first bad one, and with --loop=2 the first is 2 * 2721 = 5442. That row
// gives --loop after --seek, so the limit can be judged only once the whole line is read. In
// CrtRecordingNotWhole, 960 is 3 * 320 but 720 is no multiple of 400. DPMI function 9999 is
// well-formed hexadecimal but above 0EFF, while 0x08g0 fails on its g.
INSTANTIATE_TEST_SUITE_P(
    Options, BadUsage,
    testing::Values(
        Misuse{"UnknownOption", {"--bogus"}, "unknown option '--bogus'"},
        Misuse{"StrayArgument", {"stray"}, "unexpected argument 'stray'"},
        Misuse{"StrayDash", {"-"}, "unexpected argument '-'"},
        Misuse{"ScreenshotWithoutNumber", {"--screenshot", "shot.png"}, "N:FILE"},
        Misuse{"ScreenshotNegative", {"--screenshot", "-3:shot.png"}, "N:FILE"},
        Misuse{"UnknownRecordingFormat", {"--record", "show.avi"}, "cannot tell the format"},
        Misuse{"RecordWithoutFile", {"--record"}, "--record"},
        Misuse{"RangeWithoutRecord", {"--record-range", "5:9"}, "--record-range needs --record"},
        Misuse{"RangeBackwards", {"--record", "a.y4m", "--record-range", "9:5"}, "FIRST:LAST"},
        Misuse{"OddVideoSize", {"--record", "a.mp4", "--record-size", "321x240"}, "even"},
        Misuse{"WindowSizeNotASize", {"--window", "big"}, "WIDTHxHEIGHT"},
        Misuse{"HeadlessTerminal",
               {"--headless", "--terminal"},
               "--headless and --terminal cannot be used together"},
        Misuse{"HeadlessFullscreen", {"--headless", "--fullscreen"}, "cannot be used together"},
        Misuse{"RealTimeWithoutHeadless", {"--real-time"}, "--real-time needs --headless"},
        Misuse{"GivenTwice",
               {"--record", "a.y4m", "--record", "b.y4m"},
               "--record may be given only once"},
        Misuse{"NoValue", {"--window"}, "--window needs a value: WxH"},
        Misuse{"DpmiFunctionOutOfRange", {"--fail-dpmi", "9999"}, "0000 to 0EFF"},
        Misuse{"DpmiFunctionNotHexadecimal", {"--fail-dpmi", "0x08g0"}, "hexadecimal"},
        Misuse{"ScreenshotNotPng", {"--screenshot", "5:shot.jpg"}, "shot.jpg is not named .png"},
        Misuse{"SheetNotPng", {"--contact-sheet", "sheet"}, "sheet is not named .png"},
        Misuse{"VideoTooLarge",
               {"--record", "a.mp4", "--record-size", "16384x16384"},
               "larger than ffmpeg takes"},
        Misuse{
            "PictureSizeAlone", {"--picture-size", "640x480"}, "needs --screenshot or --png-dir"},
        Misuse{"KeyAtNotANumber", {"--key-at", "soon"}, "--key-at"},
        Misuse{"LoopNoPasses", {"--loop=0"}, "number of passes"},
        Misuse{"SeekHeadless", {"--headless", "--seek", "5"}, "cannot be used together"},
        Misuse{"StartPausedHeadless", {"--headless", "--start-paused"}, "cannot be used together"},
        Misuse{"SeekPastTheEnd", {"--seek", "2721"}, "2721 scan-outs (0 to 2720)"},
        Misuse{"SeekPastTheLoop", {"--seek", "5442", "--loop=2"}, "5442 scan-outs"},
        Misuse{"SeekTimePastTheEnd", {"--seek", "40s"}, "2721 scan-outs (0 to 2720)"},
        Misuse{"SeekTimeMalformed", {"--seek", "1.2.3s"}, "seconds from the start (28.5s)"},
        Misuse{"SpeedTooFast", {"--speed", "8"}, "must be from 1/4 to 4"},
        Misuse{"SpeedByZero", {"--speed", "1/0"}, "must be from 1/4 to 4"},
        Misuse{"SpeedHeadless", {"--headless", "--speed", "2"}, "cannot be used together"},
        Misuse{"CaptureDirMissing", {"--capture-dir", "no-such-folder"}, "no-such-folder"},
        Misuse{"CrtRecordingNotWhole",
               {"--crt", "--record", "a.mp4", "--record-size", "960x720"},
               "whole multiple of 320x400"},
        // A value that looks like an option is taken for a forgotten value, not for a name.
        Misuse{
            "ValueLooksLikeALongOption",
            {"--frame-hashes", "--timing-log", "times.txt"},
            "--frame-hashes needs a value: FILE ('--timing-log' looks like an option; for a file "
            "of that name write --frame-hashes=--timing-log or ./--timing-log)"},
        Misuse{"ValueLooksLikeAShortOption", {"--record", "-x.gif"}, "'-x.gif' looks like an"},
        Misuse{"NumberLooksLikeAnOption", {"--seek", "-5"}, "--seek needs a value: N ('-5'"},
        Misuse{"ValueLooksLikeAnUnknownOption", {"--png-dir", "--frames"}, "--png-dir=--frames"},
        Misuse{
            "NearestOption", {"--headles"}, "unknown option '--headles': did you mean --headless?"},
        Misuse{"NearestOptionTransposed", {"--sqaure-pixels"}, "did you mean --square-pixels?"},
        // Not -h and a word: the help would be a surprise.
        Misuse{"LongOptionWithOneDash",
               {"-headless"},
               "unknown option '-headless': did you mean --headless?"},
        Misuse{"NearestOptionWithValue", {"--recod=a.y4m"}, "did you mean --record?"},
        Misuse{"NearestOptionByItsStart", {"--contact", "s.png"}, "did you mean --contact-sheet?"},
        Misuse{"NearestCard", {"--card", "set-fail"}, "(did you mean set-fails?)"},
        Misuse{"StandardOutputWithoutFormat",
               {"--record", "-"},
               "--record -: say the format with --format"},
        Misuse{"PngDirOnStandardOutput", {"--png-dir", "-"}, "--png-dir -: a folder of pictures"},
        Misuse{"FormatWithoutRecord", {"--format", "y4m"}, "--format needs --record"},
        Misuse{"FormatUnknown", {"--record", "-", "--format", "avi"}, "must be one of y4m"},
        Misuse{"TwoOutputsOnStandardOutput",
               {"--record", "-", "--format", "y4m", "--frame-hashes", "-"},
               "--record - and --frame-hashes - name one file"},
        Misuse{"TerminalOnStandardOutput",
               {"--terminal", "--frame-hashes", "-"},
               "--terminal and --frame-hashes - cannot be used together: both write to standard "
               "output"}),
    [](const auto& info) { return std::string(info.param.name); });

// An output that must fail, with the exit status that tells when it failed. The arguments leave
// out --headless, which the test puts in front.
struct Unwritable {
    const char* name;
    std::vector<std::string> arguments;
    int status;
};

// Prints the row's name in failure messages, as the overload for Misuse does.
void PrintTo(const Unwritable& unwritable, std::ostream* out) {
    *out << unwritable.name;
}

// Runs its test once for each Unwritable row.
class OutputProblem : public testing::TestWithParam<Unwritable> {};

// A file that cannot be made is reported before the show runs (73), one that cannot be
// written when that happens (74); either way in one line, and nothing is left behind.
TEST_P(OutputProblem, IsOneLineAndNoFile) {
    ScratchDirectory scratch;
    // /dev/full opens like any file but refuses every write with "no space left", so these links
    // let the program get past opening and fail later. One link per extension is needed, because
    // the options check the names.
    ASSERT_EQ(::symlink("/dev/full", (scratch / "full.y4m").c_str()), 0);
    ASSERT_EQ(::symlink("/dev/full", (scratch / "full.png").c_str()), 0);
    ASSERT_EQ(::symlink("/dev/full", (scratch / "full.txt").c_str()), 0);
    // A folder with a recording's name: it exists, yet cannot be opened for writing, so this must
    // fail at the start.
    ASSERT_EQ(::mkdir((scratch / "folder.y4m").c_str(), 0755), 0);
    std::vector<std::string> arguments{"--headless"};
    for (const std::string& a : GetParam().arguments) {
        arguments.push_back(a);
    }
    const Finished run = run_trails(scratch, arguments);
    EXPECT_EQ(run.status, GetParam().status) << run.err;
    EXPECT_EQ(count_lines(run.err), 1) << run.err;
    // Exactly the four entries made above may remain. A name such as times.txt or show.y4m would
    // be a leftover output, and a missing link would mean that the program removed something it
    // had not made. The comparison is ordered, so the expected names are sorted.
    EXPECT_EQ(scratch.names(),
              (std::vector<std::string>{"folder.y4m", "full.png", "full.txt", "full.y4m"}));
}

// /proc stands for a folder that takes no new files because it refuses even root, whom permission
// bits would not stop. The last row asks for a screenshot at scan-out 2000 beside a hash file that
// cannot be written, and late.png must not be left behind either.
INSTANTIATE_TEST_SUITE_P(
    Options, OutputProblem,
    testing::Values(
        Unwritable{"MissingDirectory", {"--record", "missing/show.y4m"}, 73},
        Unwritable{"Directory", {"--record", "folder.y4m"}, 73},
        Unwritable{"UnwritableDirectory", {"--record", "/proc/show.mp4"}, 73},
        // Picture outputs make the folder they go in, but not the folder that holds it.
        Unwritable{"ScreenshotInMissingDirectory", {"--screenshot", "5:missing/new/shot.png"}, 73},
        Unwritable{"SheetInMissingDirectory", {"--contact-sheet", "missing/new/sheet.png"}, 73},
        Unwritable{"PngDirInMissingDirectory", {"--png-dir", "missing/frames"}, 73},
        Unwritable{"FullDiskY4m", {"--record", "full.y4m"}, 74},
        Unwritable{"FullDiskScreenshot", {"--screenshot", "5:full.png"}, 74},
        Unwritable{"FullDiskHashes", {"--frame-hashes", "full.txt"}, 74},
        // The outputs opened before the one that fails go too.
        Unwritable{"LastOfSeveralInMissingDirectory",
                   {"--timing-log", "times.txt", "--frame-hashes", "hashes.txt", "--record",
                    "show.y4m", "--screenshot", "5:shot.png", "--contact-sheet",
                    "missing/new/sheet.png"},
                   73},
        Unwritable{"FullDiskBesideOthers",
                   {"--timing-log", "times.txt", "--record", "show.y4m", "--screenshot",
                    "2000:late.png", "--frame-hashes", "full.txt"},
                   74}),
    [](const auto& info) { return std::string(info.param.name); });

// A name that begins with a dash is a name when the command line says so: joined to its option
// by '=', or as a path.
TEST(Options, ValuesThatLookLikeOptionsAreNamesWhenSaidSo) {
    // Both spellings must make the same file, named --timing-log. Each turn has its own scratch
    // folder, so the first file cannot stand in for the second.
    for (const char* hashes : {"--frame-hashes=--timing-log", "--frame-hashes=./--timing-log"}) {
        ScratchDirectory scratch;
        const Finished run = run_trails(scratch, {"--headless", "--key-at", "start", hashes});
        EXPECT_EQ(run.status, 0) << hashes << ": " << run.err;
        EXPECT_EQ(scratch.names(), (std::vector<std::string>{"--timing-log"})) << hashes;
    }
    ScratchDirectory scratch;
    // Here the value is a separate argument. The leading "./" is what makes it acceptable:
    // BadUsage shows the bare -x.gif being refused.
    const Finished run =
        run_trails(scratch, {"--headless", "--key-at", "start", "--frame-hashes", "./-x.txt"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(scratch.names(), (std::vector<std::string>{"-x.txt"}));
}

// The help shows each option as it is written: an optional value joined by '='.
TEST(Options, HelpShowsAnOptionalValueJoined) {
    ScratchDirectory scratch;
    const Finished run = run_trails(scratch, {"--help"});
    // The blanks are part of the match: two before the option and one after the bracket. A change
    // to the help's indentation has to be made here too.
    EXPECT_NE(run.out.find("  --loop[=COUNT] "), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("Usage: trails "), std::string::npos) << run.out;
}
} // namespace

// A time reads as the nearest scan-out, so that one written to a hundredth reads back the same.
TEST(Options, SeekAndSpeedValues) {
    // A plain number is a scan-out index, and a trailing s makes it a time: 28.5s is scan-out
    // 1997, so there are about 70 scan-outs to a second.
    EXPECT_EQ(parse_seek("28.5s"), 1997);
    EXPECT_EQ(parse_seek("0s"), 0);
    EXPECT_EQ(parse_seek("2000"), 2000);
    // The second scan-out, one in the middle and the last of a pass. Two decimals are off by at
    // most 0.005 s, about 0.35 of a scan-out. That is under a half, so rounding to the nearest
    // finds the index again, where cutting off could land one too low.
    for (int64_t index : {1, 999, 2720}) {
        char seconds[32];
        std::snprintf(seconds, sizeof seconds, "%.2fs", seconds_at_scan_out(index));
        EXPECT_EQ(parse_seek(seconds), index) << seconds;
    }
    // Digits are needed on both sides of a point, signs and exponents are refused, and 28.5
    // without its s is no index.
    for (const char* bad : {"s", ".5s", "5.s", "-1s", "1e3s", "28.5"}) {
        EXPECT_EQ(parse_seek(bad), std::nullopt) << bad;
    }
    // Both ends of the range, 1/4 and 4, are allowed. These values are exact in binary, so
    // comparing doubles for equality works.
    EXPECT_EQ(parse_speed("1/4"), 0.25);
    EXPECT_EQ(parse_speed("0.5"), 0.5);
    EXPECT_EQ(parse_speed("4"), 4.0);
    // 0.2 and 4.5 lie just outside the range; "1/" and "/2" each lack one side of the fraction.
    for (const char* bad : {"0", "0.2", "4.5", "1/", "/2", "x"}) {
        EXPECT_EQ(parse_speed(bad), std::nullopt) << bad;
    }
}
