// What the program says when it cannot do what it was asked: the thing at fault, named as the
// user knows it, and what to do about it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "trails_process.h"

namespace {
struct Complaint {
    const char* name;
    std::vector<std::string> arguments;
    std::vector<std::string> environment;
    int status;
    const char* said;     // somewhere in the one line on standard error
    const char* not_said; // nowhere in it (or null)
};

void PrintTo(const Complaint& complaint, std::ostream* out) {
    *out << complaint.name;
}

// A program called ffmpeg in `directory`/bin that answers -version and otherwise dies of
// SIGKILL; returns the entry to put first in PATH.
std::string install_killed_ffmpeg(const ScratchDirectory& directory) {
    const std::string bin = directory / "bin";
    ::mkdir(bin.c_str(), 0755);
    {
        std::ofstream script(bin + "/ffmpeg");
        script << "#!/bin/sh\n"
               << "case \" $* \" in *\" -version \"*) exit 0 ;; esac\n"
               << "kill -KILL $$\n";
    }
    ::chmod((bin + "/ffmpeg").c_str(), 0755);
    const char* path = std::getenv("PATH");
    return "PATH=" + bin + ":" + (path != nullptr ? path : "/usr/bin:/bin");
}

class OutputComplaint : public testing::TestWithParam<Complaint> {};

TEST_P(OutputComplaint, NamesWhatIsAtFault) {
    ScratchDirectory scratch;
    std::vector<std::string> environment = GetParam().environment;
    for (std::string& entry : environment) {
        if (entry == "PATH=killed-ffmpeg") {
            entry = install_killed_ffmpeg(scratch);
        }
    }
    std::vector<std::string> arguments{"--key-at", "start"};
    arguments.insert(arguments.end(), GetParam().arguments.begin(), GetParam().arguments.end());
    const Finished run = run_trails(scratch, arguments, environment);
    EXPECT_EQ(run.status, GetParam().status) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_NE(run.err.find(GetParam().said), std::string::npos) << run.err;
    if (GetParam().not_said != nullptr) {
        EXPECT_EQ(run.err.find(GetParam().not_said), std::string::npos) << run.err;
    }
    const std::vector<std::string> left = scratch.names();
    EXPECT_TRUE(left.empty() || left == std::vector<std::string>{"bin"}) << left.front();
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, OutputComplaint,
    testing::Values(Complaint{"RecordingInAMissingFolder",
                              {"--headless", "--record", "missing/show.y4m"},
                              {},
                              73,
                              "missing/show.y4m: the folder missing does not exist",
                              nullptr},
                    Complaint{"HashesInAMissingFolder",
                              {"--headless", "--frame-hashes", "missing/deeper/h.txt"},
                              {},
                              73,
                              "missing/deeper/h.txt: the folder missing does not exist",
                              nullptr},
                    Complaint{"FileWhereAFolderShouldBe",
                              {"--headless", "--frame-hashes", "/dev/null/h.txt"},
                              {},
                              73,
                              "/dev/null/h.txt: /dev/null is not a folder",
                              nullptr},
                    Complaint{"PngDirInAFile",
                              {"--headless", "--png-dir", "/dev/null/frames"},
                              {},
                              73,
                              "/dev/null/frames: /dev/null is not a folder",
                              nullptr},
                    // A picture makes the folder it goes in, but not the one that holds it.
                    Complaint{"SheetTwoFoldersDown",
                              {"--headless", "--contact-sheet", "a/b/sheet.png"},
                              {},
                              73,
                              "a/b/sheet.png: the folder a does not exist",
                              nullptr},
                    Complaint{"PngDirTwoFoldersDown",
                              {"--headless", "--png-dir", "a/frames"},
                              {},
                              73,
                              "a/frames: the folder a does not exist",
                              nullptr},
                    // sysfs takes no new files, even from root.
                    Complaint{"UnwritableFolder",
                              {"--headless", "--timing-log", "/sys/times.txt"},
                              {},
                              73,
                              "/sys/times.txt: cannot write in the folder /sys: Permission denied",
                              nullptr},
                    Complaint{"PngDirUnwritable",
                              {"--headless", "--png-dir", "/sys"},
                              {},
                              73,
                              "/sys: cannot write in the folder /sys: ",
                              ".partial"},
                    Complaint{"KilledEncoder",
                              {"--headless", "--record", "show.mp4"},
                              {"PATH=killed-ffmpeg"},
                              74,
                              "show.mp4: ffmpeg was killed by signal 9 (Killed)",
                              nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// Pictures that can no longer be written say so of the folder the user named: the work folder
// inside it is no concern of theirs.
TEST(OutputComplaint, PngDirFailureNamesTheUsersFolder) {
    ScratchDirectory scratch;
    TrailsProcess run(scratch, {"--headless", "--loop", "--png-dir", "frames"});
    std::string work;
    ASSERT_TRUE(eventually(20, [&] {
        const std::string found =
            shell_output("cd '" + scratch.path() + "' && ls -d frames/.partial-* 2>/dev/null");
        work = found.substr(0, found.find('\n'));
        return !work.empty() && file_exists(scratch / work + "/00001.png");
    }));
    // Moved away in one step (the run goes on writing into it meanwhile).
    ASSERT_EQ(::rename((scratch / work).c_str(), (scratch / "moved").c_str()), 0);
    const Finished finished = run.wait(60);
    EXPECT_EQ(finished.status, 74) << finished.err;
    EXPECT_NE(finished.err.find("trails: frames: "), std::string::npos) << finished.err;
    EXPECT_EQ(finished.err.find(".partial"), std::string::npos) << finished.err;
}
} // namespace

// A folder that takes no new file is named, not the file that is not there: as another user
// where the tests run as root (who may write anywhere), in a folder of mode 0555.
TEST(OutputComplaint, UnwritableFolderIsNamedRatherThanTheFile) {
    ScratchDirectory scratch;
    std::string as_user;
    if (::geteuid() == 0) {
        if (!have_program("setpriv")) {
            GTEST_SKIP() << "setpriv is not installed";
        }
        ASSERT_EQ(::chmod(scratch.path().c_str(), 0755), 0);
        as_user = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
    }
    ASSERT_EQ(::mkdir((scratch / "ro").c_str(), 0555), 0);
    for (const auto& [output, said] :
         {std::pair{"ro/w.txt", "trails: ro/w.txt: cannot write in the folder ro: "},
          {"ro/sub/s.png", "trails: ro/sub/s.png: cannot write in the folder ro: "}}) {
        const bool picture = std::string(output).find(".png") != std::string::npos;
        const int status =
            run_shell("cd '" + scratch.path() + "' && " + as_user + "'" + TRAILS_EXECUTABLE +
                      "' --headless --key-at start " +
                      (picture ? "--contact-sheet " : "--timing-log ") + output + " 2> errors");
        EXPECT_EQ(status, 73) << output;
        EXPECT_EQ(read_file(scratch / "errors").rfind(said, 0), 0u)
            << read_file(scratch / "errors");
    }
    ::unlink((scratch / "errors").c_str());
}
