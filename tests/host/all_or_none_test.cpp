// Giving a run's files their names together, and taking its temporaries away however it ends.
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "host/console/signals.h"
#include "host/console/stray_files.h"
#include "host/core/host_error.h"
#include "host/outputs/all_or_none.h"
#include "trails_process.h"

namespace {
// The unnamed stream closes at the end of the statement, so the file is complete before the next
// line uses it.
void write_text(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// A file's text, or "-" where there is no file.
std::string text_of(const std::string& path) {
    return file_exists(path) ? read_file(path) : "-";
}

// What the scratch directory holds: "name=text" for each file, "name/" for a folder.
std::string contents(const ScratchDirectory& scratch) {
    std::string listing;
    // Entries follow the order of names() and end in a space: an empty file x gives "x= ". A
    // folder's own contents are not listed.
    for (const std::string& name : scratch.names()) {
        struct stat info {};
        ::lstat((scratch / name).c_str(), &info);
        listing +=
            S_ISDIR(info.st_mode) ? name + "/ " : name + "=" + read_file(scratch / name) + " ";
    }
    return listing;
}

// An earlier run's a and c, and this run's new a and b under temporary names.
struct Staged {
    explicit Staged(const ScratchDirectory& scratch) {
        write_text(scratch / "a", "old a");
        write_text(scratch / "c", "old c");
        write_text(scratch / "a.partial", "new a");
        write_text(scratch / "b.partial", "new b");
        all.rename(scratch / "a.partial", scratch / "a", "a");
        all.rename(scratch / "b.partial", scratch / "b", "b");
        all.remove(scratch / "c");
        // The callback holds this, so a Staged must stay where it was built. The tests expect a
        // count of 1 after a commit and 0 after a failed one.
        all.after([this] { ++afterwards; });
    }
    AllOrNone all;
    int afterwards = 0;
};

TEST(AllOrNone, GivesEveryNameItsNewFileAndThenTakesTheEarlierOnesAway) {
    ScratchDirectory scratch;
    Staged staged(scratch);
    staged.all.commit();
    EXPECT_EQ(contents(scratch), "a=new a b=new b ");
    EXPECT_EQ(staged.afterwards, 1);
}

struct Failure {
    const char* name;
    const char* last;     // the name the last rename goes to: it fails
    const char* prepared; // "folder" when `last` is a folder there
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of the
// struct's bytes.
void PrintTo(const Failure& failure, std::ostream* out) {
    *out << failure.name;
}

class FailingRename : public testing::TestWithParam<Failure> {};

TEST_P(FailingRename, PutsEveryEarlierFileBackAndLeavesNoTemporary) {
    ScratchDirectory scratch;
    if (std::string(GetParam().prepared) == "folder") {
        ::mkdir((scratch / GetParam().last).c_str(), 0755);
    }
    // Either "z/ " or empty; appended to the last expectation, it checks that the folder in the
    // way survives.
    const std::string before_staging = contents(scratch);
    {
        Staged staged(scratch);
        write_text(scratch / "z.partial", "new z");
        // Registered after a and b, so a commit working in order has renamed both when this one
        // fails: z is a folder, or gone/ does not exist.
        staged.all.rename(scratch / "z.partial", scratch / GetParam().last, GetParam().last);
        try {
            staged.all.commit();
            ADD_FAILURE() << "the commit did not fail";
        } catch (const HostError& failure) {
            EXPECT_EQ(failure.status, 74);
            // Searching backwards from position 0 can match only there, so this tests a prefix,
            // such as "gone/z: ".
            EXPECT_EQ(failure.message.rfind(std::string(GetParam().last) + ": ", 0), 0u)
                << failure.message;
        }
        EXPECT_EQ(staged.afterwards, 0);
        // Checked while staged is still alive: commit() itself must put the files back, not the
        // destructor.
        EXPECT_EQ(text_of(scratch / "a"), "old a");
        EXPECT_EQ(text_of(scratch / "b"), "-");
        EXPECT_EQ(text_of(scratch / "c"), "old c");
    }
    EXPECT_EQ(contents(scratch), "a=old a c=old c " + before_staging); // "z" comes last
}

INSTANTIATE_TEST_SUITE_P(AllOrNone, FailingRename,
                         testing::Values(Failure{"OntoAFolder", "z", "folder"},
                                         Failure{"IntoAFolderThatIsGone", "gone/z", ""}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(AllOrNone, NeverCommittedLeavesEverythingAsItWas) {
    ScratchDirectory scratch;
    ::mkdir((scratch / "work").c_str(), 0755);
    write_text(scratch / "work/picture", "new");
    {
        // This scope ends without a commit, so destroying staged has to remove both .partial
        // files, and work together with its picture.
        Staged staged(scratch);
        staged.all.take(Stray(Stray::Kind::folder, scratch / "work"));
    }
    EXPECT_EQ(contents(scratch), "a=old a c=old c ");
}

// Everything registered goes, and nothing that was let go.
TEST(Stray, AllAreTakenAwayAtOnce) {
    ScratchDirectory scratch;
    write_text(scratch / "file", "");
    write_text(scratch / "kept", "");
    ::mkdir((scratch / "made").c_str(), 0755);
    ::mkdir((scratch / "made/work").c_str(), 0755);
    write_text(scratch / "made/work/picture", "");
    pid_t sleeper = -1;
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // Group 0 puts the child in a new process group numbered by its own pid, so a signal to that
    // group misses the test. It takes effect only with the flag below.
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    char sleep_name[] = "sleep";
    char seconds[] = "600";
    char* argv[] = {sleep_name, seconds, nullptr};
    ASSERT_EQ(posix_spawnp(&sleeper, "sleep", nullptr, &attributes, argv, environ), 0);
    posix_spawnattr_destroy(&attributes);

    Stray file(Stray::Kind::file, scratch / "file");
    Stray kept(Stray::Kind::file, scratch / "kept");
    kept.release();
    // Still holds work, so as an empty_folder it can go only after work, though work is registered
    // later.
    Stray made(Stray::Kind::empty_folder, scratch / "made");
    Stray work(Stray::Kind::folder, scratch / "made/work");
    // A killed child that nobody has waited for still accepts signal 0, so the -1 expected below
    // proves the wait as well as the kill.
    Stray process(sleeper);
    remove_strays();
    EXPECT_EQ(contents(scratch), "kept= ");
    // Killed and waited for: nothing is left of it.
    EXPECT_EQ(::kill(sleeper, 0), -1);
}

// What becomes of a process that gets SIGQUIT twice: its status, or 128 + the signal.
int twice_quit(const ScratchDirectory& scratch, bool held) {
    const std::string temporary = scratch / "show.partial";
    const std::string work = scratch / "work";
    const pid_t child = ::fork();
    if (child == 0) {
        // SIGQUIT's default action dumps core; the zero limit keeps that file from being written.
        const rlimit no_core{0, 0};
        ::setrlimit(RLIMIT_CORE, &no_core);
        install_signal_handlers();
        write_text(temporary, "");
        ::mkdir(work.c_str(), 0755);
        write_text(work + "/picture", "");
        Stray file(Stray::Kind::file, temporary);
        Stray folder(Stray::Kind::folder, work);
        if (held) {
            const AtOnceHeld at_once_held;
            ::raise(SIGQUIT);
            ::raise(SIGQUIT);
            ::raise(SIGQUIT);
        } else {
            ::raise(SIGQUIT);
            ::raise(SIGQUIT);
        }
        // Reached only if the quits did not end the process. A noted quit arrives as a HostError,
        // and _exit() skips the destructors of file and folder, so both stay on disk for the
        // caller to see.
        try {
            stop_if_asked();
        } catch (const HostError& failure) {
            ::_exit(failure.status);
        }
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // Death by SIGQUIT gives 128 + 3 = 131, and so does an exit with status 131. The two tests
    // below therefore need the directory's contents to tell the endings apart.
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
}

TEST(Signals, SecondQuitStopsAtOnceAndTakesTheTemporariesAway) {
    ScratchDirectory scratch;
    EXPECT_EQ(twice_quit(scratch, false), 128 + SIGQUIT);
    // Death by a signal runs no destructors, so both temporaries must have been removed while the
    // second quit was handled.
    EXPECT_EQ(contents(scratch), "");
}

TEST(Signals, QuitsWhileHeldAreOnlyNoted) {
    ScratchDirectory scratch;
    EXPECT_EQ(twice_quit(scratch, true), 131);
    // The process ended by its own way, which here leaves its files to the test.
    EXPECT_EQ(contents(scratch), "show.partial= work/ ");
}
} // namespace
