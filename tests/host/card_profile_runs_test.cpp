/*
 * Runs the built program as child processes and checks how each one ends: its exit status, its two
 * output streams and the frame hashes it wrote. `start` launches a run without waiting for it,
 * with its output going to files named from a stem; `finish` waits for it and turns its end into
 * one number; `read_file` then fetches the files. That order matters, because until `finish`
 * returns the child may still be writing. Each test works in a temporary directory of its own.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "host/core/show_length.h"

// POSIX leaves this declaration to the program; `start` passes it on so that the children get the
// test's own environment.
extern char** environ;

namespace {
// How one run of the program is to end.
struct Row {
    std::vector<std::string> arguments;
    // As `finish` gives it, so a run killed by a signal can be told from one that exits.
    int status;
    std::string standard_output;
    std::string standard_error;
    bool whole_show; // every scan-out as on the standard card; otherwise no graphics mode at all
};

// A plain handle: copying or dropping it neither waits for the child nor deletes its files, so the
// tests do both. `pid` stays negative when nothing was started.
struct ProgramRun {
    pid_t pid = -1;
    std::string out_path;
    std::string err_path;
    std::string hashes_path;
};

// A file that cannot be opened reads as an empty string, so "no hash file" and "an empty hash
// file" are the same to the tests.
std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

ProgramRun start(const std::vector<std::string>& arguments, const std::string& stem) {
    ProgramRun run;
    run.out_path = stem + ".out";
    run.err_path = stem + ".err";
    run.hashes_path = stem + ".hashes";
    std::vector<std::string> words = {TRAILS_EXECUTABLE, "--headless", "--frame-hashes",
                                      run.hashes_path};
    words.insert(words.end(), arguments.begin(), arguments.end());
    // Pointers are taken only once `words` is complete; a later insert could move the strings and
    // leave `argv` dangling.
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    // The child finds the end of its arguments by this null pointer, as no count is passed.
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // With an empty standard input, no child can wait on, or take keys from, the terminal the
    // tests run in.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, run.out_path.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, run.err_path.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // An error comes back as the return value, and `pid` is then unspecified, so it is set back to
    // -1 for `finish` to recognise.
    if (posix_spawn(&run.pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
        run.pid = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    return run;
}

// Gives the exit status, or 128 plus the signal number for a killed run (signal 11 gives 139), or
// -1 when the run never started or the wait failed. Call it once per run: the wait uses up the
// child's status.
int finish(const ProgramRun& run) {
    int wait_status = 0;
    if (run.pid < 0 || waitpid(run.pid, &wait_status, 0) != run.pid) {
        return -1;
    }
    return WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
}

// Counts newlines, so a last line cut off before its newline is not counted: "a\nb" has one.
size_t line_count(const std::string& text) {
    size_t lines = 0;
    for (char c : text) {
        lines += c == '\n' ? 1 : 0;
    }
    return lines;
}

const std::string NO_MODE = "Cannot initialize mode 320x200x32 (without LFB)!\n";

// Every way the emulated PC can differ, and how the program must end on it. The runs go at
// the same time; the standard card's hashes are the reference for the others.
TEST(CardProfileRuns, EachCardAndRefusedDpmiFunctionEndsAsItShould) {
    // The standard card must stay first, as its hashes are the reference below. "0800" and "0x800"
    // are one number in two spellings and so must end alike; the -536870912 they expect is
    // 0xE0000000 read as a signed 32-bit number.
    const std::vector<Row> rows = {
        {{"--card", "standard"}, 0, "", "", true},
        {{"--card", "banked-4k"}, 0, "", "", true},
        {{"--card", "lfb-4k"}, 0, "", "", true},
        {{"--card", "lfb-only"}, 0, "", "", true},
        {{"--card", "no-vbe"}, 1, "", "", false},
        {{"--card", "bad-signature"}, 1, "", "", false},
        {{"--card", "no-32bpp"}, 2, NO_MODE, "", false},
        {{"--card", "no-32bpp-mode0"}, 255, "", "Impossible code 0\n", false},
        {{"--card", "set-fails"}, 2, NO_MODE, "", false},
        {{"--card", "odd-granularity"}, 2, NO_MODE, "", false},
        {{"--fail-dpmi", "0000"}, 255, "", "PM allocSelector failed code 1\n", false},
        {{"--fail-dpmi", "0009"}, 255, "", "PM right failed code 8\n", false},
        {{"--fail-dpmi", "0800"}, 255, "", "Cannot remap address code -536870912\n", false},
        {{"--fail-dpmi", "0x800"}, 255, "", "Cannot remap address code -536870912\n", false},
        {{"--fail-dpmi", "0100"}, 255, "", "Cannot allocate DOS memory code 8\n", false},
    };
    // A writable array, because `mkdtemp` puts the name it chose in place of the X's.
    char directory[] = "/tmp/trails-card-runs-XXXXXX";
    ASSERT_NE(mkdtemp(directory), nullptr);
    std::vector<ProgramRun> runs;
    for (size_t i = 0; i < rows.size(); ++i) {
        runs.push_back(start(rows[i].arguments, std::string(directory) + "/" + std::to_string(i)));
    }
    // Waiting goes in row order whatever order the runs end in, so `statuses[i]` belongs to
    // `rows[i]`.
    std::vector<int> statuses;
    for (const ProgramRun& run : runs) {
        statuses.push_back(finish(run));
    }

    const std::string reference = read_file(runs[0].hashes_path);
    // Without this count, hash files that were all empty would match each other and pass.
    EXPECT_EQ(line_count(reference), static_cast<size_t>(SHOW_SCAN_OUTS));
    for (size_t i = 0; i < rows.size(); ++i) {
        const Row& row = rows[i];
        std::ostringstream name;
        for (const std::string& word : row.arguments) {
            name << word << ' ';
        }
        SCOPED_TRACE(name.str());
        EXPECT_EQ(statuses[i], row.status);
        EXPECT_EQ(read_file(runs[i].out_path), row.standard_output);
        EXPECT_EQ(read_file(runs[i].err_path), row.standard_error);
        const std::string hashes = read_file(runs[i].hashes_path);
        if (row.whole_show) {
            // Comparing inside EXPECT_TRUE keeps a mismatch from printing both hash files whole.
            EXPECT_TRUE(hashes == reference) << "scan-outs differ from the standard card's";
        } else {
            EXPECT_EQ(hashes, "");
        }
    }
    // `rmdir` takes only an empty directory, so the files go first; a file that was never made
    // just fails to unlink, which is ignored.
    for (const ProgramRun& run : runs) {
        unlink(run.out_path.c_str());
        unlink(run.err_path.c_str());
        unlink(run.hashes_path.c_str());
    }
    rmdir(directory);
}

TEST(CardProfileRuns, CardListNamesEveryCardAndHelpTheDpmiOption) {
    char directory[] = "/tmp/trails-help-XXXXXX";
    ASSERT_NE(mkdtemp(directory), nullptr);
    const ProgramRun run = start({"--list-cards"}, std::string(directory) + "/help");
    EXPECT_EQ(finish(run), 0);
    const std::string cards = read_file(run.out_path);
    // The space after each name ends it: without it "no-32bpp" would also be found in
    // "no-32bpp-mode0".
    for (const char* name :
         {"standard ", "banked-4k ", "lfb-4k ", "lfb-only ", "no-vbe ", "bad-signature ",
          "no-32bpp ", "no-32bpp-mode0 ", "set-fails ", "odd-granularity "}) {
        EXPECT_NE(cards.find(name), std::string::npos) << name;
    }
    const ProgramRun help = start({"--help"}, std::string(directory) + "/usage");
    EXPECT_EQ(finish(help), 0);
    const std::string usage = read_file(help.out_path);
    EXPECT_NE(usage.find("--fail-dpmi"), std::string::npos);
    EXPECT_NE(usage.find("--list-cards"), std::string::npos);
    unlink(help.out_path.c_str());
    unlink(help.err_path.c_str());
    const ProgramRun bad = start({"--fail-dpmi", "08000"}, std::string(directory) + "/bad");
    EXPECT_EQ(finish(bad), 64);
    EXPECT_NE(read_file(bad.err_path).find("--fail-dpmi"), std::string::npos);
    for (const ProgramRun& r : {run, bad}) {
        unlink(r.out_path.c_str());
        unlink(r.err_path.c_str());
        unlink(r.hashes_path.c_str());
    }
    rmdir(directory);
}
} // namespace
