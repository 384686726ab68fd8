// What a run leaves of the user's files: links followed to what they name, FIFOs streamed to,
// modes kept, files that were there untouched by a run that fails, and nothing half-written
// however the run ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <map>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "media_files.h"
#include "trails_process.h"

namespace {
const std::string WHOLE_SHOW_HASHES =
    read_file(std::string(TRAILS_SOURCE_DIR) + "/tests/data/hashes-nokey.txt");

// Reads a FIFO on a thread of its own: all of it, or its first line only (then closes it, as
// `head -1` does). It gives up waiting for a writer when it is destroyed or asked for the text.
class FifoReader {
  public:
    FifoReader(std::string path, bool first_line_only)
        : path_(std::move(path)), thread_([this, first_line_only] { read(first_line_only); }) {}
    ~FifoReader() { text(); }

    const std::string& text() {
        if (thread_.joinable()) {
            // A reader still waiting for a writer gets one that writes nothing.
            const int nobody = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK);
            if (nobody >= 0) {
                ::close(nobody);
            }
            thread_.join();
        }
        return text_;
    }

  private:
    void read(bool first_line_only) {
        const int fd = ::open(path_.c_str(), O_RDONLY);
        char buffer[65536];
        ssize_t count = 0;
        while (fd >= 0 && (count = ::read(fd, buffer, sizeof buffer)) > 0) {
            text_.append(buffer, static_cast<size_t>(count));
            if (first_line_only && text_.find('\n') != std::string::npos) {
                text_.resize(text_.find('\n') + 1);
                break;
            }
        }
        if (fd >= 0) {
            ::close(fd);
        }
    }

    std::string path_;
    std::string text_;
    std::thread thread_;
};

std::string folder_of_test(const std::string& path) {
    return path.substr(0, path.rfind('/'));
}

void write_file(const std::string& path, const std::string& text, mode_t mode = 0644) {
    std::ofstream(path, std::ios::binary) << text;
    ::chmod(path.c_str(), mode);
}

// The names in `folder`, but for "." and "..".
std::vector<std::string> names_in(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..") {
                names.push_back(name);
            }
        }
        ::closedir(dir);
    }
    return names;
}

// A folder of pictures that an earlier run left, "old\n" in each, and a note beside them.
void earlier_pictures(const std::string& folder, const std::vector<std::string>& names) {
    ::mkdir(folder.c_str(), 0755);
    for (const std::string& name : names) {
        write_file(folder + "/" + name, "old\n");
    }
}

struct Scene {
    ScratchDirectory& scratch;
    std::vector<std::unique_ptr<FifoReader>> readers;

    FifoReader& read_fifo(const std::string& name, bool first_line_only = false) {
        readers.push_back(std::make_unique<FifoReader>(scratch / name, first_line_only));
        return *readers.back();
    }
};

// A case that records through ffmpeg is skipped where ffmpeg is not installed.
bool have_ffmpeg() {
    return have_program("ffmpeg") && have_program("ffprobe");
}

// What a run that writes the files of OutputCase "QuitOnceAndAgain" finds there (its GIF
// needs ffmpeg).
void files_of_an_earlier_run(Scene& s) {
    if (!have_ffmpeg()) {
        GTEST_SKIP() << "ffmpeg is not installed";
    }
    earlier_pictures(s.scratch / "frames", {"00000.png", "00009.png"});
    for (const char* name : {"show.gif", "hashes.txt", "sheet.png", "shot.png"}) {
        write_file(s.scratch / name, "old\n");
    }
}

// Waits until the folder of pictures has a few hundred waiting in its work folder, so that
// taking them away takes a while.
void pictures_waiting(Scene& s) {
    const auto waiting = [&] {
        for (const std::string& name : names_in(s.scratch / "frames")) {
            if (name.rfind(".partial-", 0) == 0) {
                return names_in(s.scratch / "frames/" + name).size();
            }
        }
        return size_t{0};
    };
    ASSERT_TRUE(eventually(60, [&] { return waiting() >= 300; }));
}

const std::string EARLIER_RUNS_FILES = "frames: folder\nframes/00000.png: file 0644\n"
                                       "frames/00009.png: file 0644\nhashes.txt: file 0644\n"
                                       "sheet.png: file 0644\nshot.png: file 0644\n"
                                       "show.gif: file 0644\n";
const std::vector<std::string> EVERY_KIND_OF_OUTPUT{
    "--png-dir",  "frames",          "--record",  "show.gif",     "--frame-hashes",
    "hashes.txt", "--contact-sheet", "sheet.png", "--screenshot", "2000:shot.png"};

void expect_old(Scene& s, const std::vector<std::string>& names) {
    for (const std::string& name : names) {
        EXPECT_EQ(read_file(s.scratch / name), "old\n") << name;
    }
}

// Every entry of the scratch directory and below, one line each: "name: what".
std::string left_behind(const ScratchDirectory& scratch, const std::string& folder = "") {
    std::string listing;
    const ScratchDirectory& root = scratch;
    std::vector<std::string> names;
    if (folder.empty()) {
        names = root.names();
    } else if (DIR* dir = ::opendir((root / folder).c_str())) {
        while (const dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..") {
                names.push_back(name);
            }
        }
        ::closedir(dir);
        std::sort(names.begin(), names.end());
    }
    for (const std::string& name : names) {
        const std::string relative = folder.empty() ? name : folder + "/" + name;
        const std::string path = root / relative;
        struct stat info {};
        ::lstat(path.c_str(), &info);
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(info.st_mode & 07777));
        if (S_ISLNK(info.st_mode)) {
            char target[4096] = {};
            const ssize_t length = ::readlink(path.c_str(), target, sizeof target - 1);
            listing +=
                relative + ": link to " + std::string(target, length > 0 ? length : 0) + "\n";
        } else if (S_ISFIFO(info.st_mode)) {
            listing += relative + ": fifo\n";
        } else if (S_ISDIR(info.st_mode)) {
            listing += relative + ": folder\n" + left_behind(scratch, relative);
        } else {
            listing += relative + ": file " + mode + "\n";
        }
    }
    return listing;
}

struct OutputCase {
    const char* name;
    std::function<void(Scene&)> set_up; // files that are there before the run
    std::vector<std::string> arguments; // after --headless
    int quit_while_writing = 0;         // a signal for the run once it is writing, or 0
    int status;
    std::string left; // what the scratch directory holds afterwards (see left_behind)
    std::function<void(Scene&, const Finished&)> check;  // what the files hold
    std::function<void(Scene&)> while_writing = nullptr; // done once the run is writing
    // How quit_while_writing is sent: once; once, and again as the run cleans up; or once and
    // then over and over until the run has ended.
    enum class Quits { once, again_while_cleaning_up, again_and_again } quits = Quits::once;
};

void PrintTo(const OutputCase& output_case, std::ostream* out) {
    *out << output_case.name;
}

class Outputs : public testing::TestWithParam<OutputCase> {};

TEST_P(Outputs, LeaveTheUsersFilesAsTheyShouldBe) {
    const OutputCase& c = GetParam();
    ScratchDirectory scratch;
    Scene scene{scratch, {}};
    if (c.set_up) {
        c.set_up(scene);
    }
    if (IsSkipped()) {
        return;
    }
    std::vector<std::string> arguments{"--headless"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    TrailsProcess trails(scratch, arguments);
    if (c.quit_while_writing != 0 || c.while_writing) {
        ASSERT_TRUE(eventually(
            20, [&] { return left_behind(scratch).find(".partial-") != std::string::npos; }));
    }
    if (c.while_writing) {
        c.while_writing(scene);
    }
    if (c.quit_while_writing != 0) {
        // The hash log's temporary goes first as the run cleans up.
        std::string hashes;
        for (const std::string& name : scratch.names()) {
            if (name.rfind("hashes.txt.partial-", 0) == 0) {
                hashes = scratch / name;
            }
        }
        trails.signal(c.quit_while_writing);
        if (c.quits == OutputCase::Quits::again_while_cleaning_up) {
            ASSERT_FALSE(hashes.empty());
            const auto given_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (file_exists(hashes) && std::chrono::steady_clock::now() < given_up) {
                std::this_thread::yield();
            }
            trails.signal(c.quit_while_writing);
        } else if (c.quits == OutputCase::Quits::again_and_again) {
            trails.signal_until_it_ends(c.quit_while_writing);
        }
    }
    const Finished run = trails.wait(120);
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_LE(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_EQ(left_behind(scratch), c.left);
    if (c.check) {
        c.check(scene, run);
    }
}

const std::string NAME_OF_250 = std::string(246, 'n') + ".txt";

// The scratch directory as /tmp is (sticky, writable by all) with a file of root's and a link to
// it of `link_owner`'s; needs root, to give the link away.
void shared_folder_with_link(Scene& s, uid_t link_owner) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root, to make a link of another user's";
    }
    ::chmod(s.scratch.path().c_str(), 01777);
    write_file(s.scratch / "secret.txt", "old\n", 0600);
    EXPECT_EQ(::symlink("secret.txt", (s.scratch / "hashes.txt").c_str()), 0);
    EXPECT_EQ(::lchown((s.scratch / "hashes.txt").c_str(), link_owner, static_cast<gid_t>(-1)), 0);
}

constexpr uid_t NOBODY = 65534;

INSTANTIATE_TEST_SUITE_P(
    OutputFiles, Outputs,
    testing::Values(
        // The link stays; what it names gets the new contents, in its own mode.
        OutputCase{"LinkToAFile",
                   [](Scene& s) {
                       write_file(s.scratch / "hashes.txt", "old\n", 0600);
                       EXPECT_EQ(::symlink("hashes.txt", (s.scratch / "link.txt").c_str()), 0);
                   },
                   {"--frame-hashes", "link.txt"},
                   0,
                   0,
                   "hashes.txt: file 0600\nlink.txt: link to hashes.txt\n",
                   [](Scene& s, const Finished&) {
                       EXPECT_EQ(read_file(s.scratch / "hashes.txt"), WHOLE_SHOW_HASHES);
                   }},
        // What the kernel refuses to follow when it is asked to: another user's link in a
        // sticky folder that all may write, unless the folder is theirs too.
        OutputCase{"LinkOfAnotherUserInASharedFolder",
                   [](Scene& s) { shared_folder_with_link(s, NOBODY); },
                   {"--frame-hashes", "hashes.txt"},
                   0,
                   73,
                   "hashes.txt: link to secret.txt\nsecret.txt: file 0600\n",
                   [](Scene& s, const Finished& run) {
                       EXPECT_EQ(read_file(s.scratch / "secret.txt"), "old\n");
                       EXPECT_NE(run.err.find("hashes.txt: "), std::string::npos) << run.err;
                   }},
        OutputCase{"LinkOfTheFoldersOwnerInASharedFolder",
                   [](Scene& s) { shared_folder_with_link(s, 0); },
                   {"--frame-hashes", "hashes.txt"},
                   0,
                   0,
                   "hashes.txt: link to secret.txt\nsecret.txt: file 0600\n",
                   [](Scene& s, const Finished&) {
                       EXPECT_EQ(read_file(s.scratch / "secret.txt"), WHOLE_SHOW_HASHES);
                   }},
        // As /dev/stdout is for a run whose output goes into a pipe.
        OutputCase{
            "LinkToAFifo",
            [](Scene& s) {
                ::mkfifo((s.scratch / "pipe").c_str(), 0644);
                EXPECT_EQ(::symlink("pipe", (s.scratch / "stdout").c_str()), 0);
                s.read_fifo("pipe");
            },
            {"--frame-hashes", "stdout"},
            0,
            0,
            "pipe: fifo\nstdout: link to pipe\n",
            [](Scene& s, const Finished&) { EXPECT_EQ(s.readers[0]->text(), WHOLE_SHOW_HASHES); }},
        // As /dev/stdout is for a run whose output goes into a file.
        OutputCase{"LinkToStandardOutputThatIsAFile",
                   [](Scene& s) {
                       EXPECT_EQ(::symlink("/proc/self/fd/1", (s.scratch / "stdout").c_str()), 0);
                   },
                   {"--frame-hashes", "stdout"},
                   0,
                   0,
                   "stdout: link to /proc/self/fd/1\n",
                   [](Scene&, const Finished& run) { EXPECT_EQ(run.out, WHOLE_SHOW_HASHES); }},
        OutputCase{"Y4mIntoAFifo",
                   [](Scene& s) {
                       ::mkfifo((s.scratch / "pipe.y4m").c_str(), 0644);
                       s.read_fifo("pipe.y4m");
                   },
                   {"--record", "pipe.y4m", "--record-range", "100:199"},
                   0,
                   0,
                   "pipe.y4m: fifo\n",
                   [](Scene& s, const Finished&) {
                       const std::string& stream = s.readers[0]->text();
                       EXPECT_EQ(stream.size(), stream.find('\n') + 1 + 100 * (6 + 320 * 200 * 3));
                   }},
        OutputCase{"Mp4IntoAFifo",
                   [](Scene& s) {
                       if (!have_ffmpeg()) {
                           GTEST_SKIP() << "ffmpeg is not installed";
                       }
                       ::mkfifo((s.scratch / "pipe.mp4").c_str(), 0644);
                       s.read_fifo("pipe.mp4");
                   },
                   {"--record", "pipe.mp4", "--record-range", "100:169"},
                   0,
                   0,
                   "pipe.mp4: fifo\n",
                   [](Scene& s, const Finished&) {
                       write_file(s.scratch / "copy.mp4", s.readers[0]->text());
                       EXPECT_EQ(shell_output("ffprobe -v error -count_frames -show_entries "
                                              "stream=nb_read_frames -of csv=p=0 '" +
                                              s.scratch / "copy.mp4" + "'"),
                                 "70\n");
                   }},
        // The reader has had enough: the run ends quietly, as the writer of a pipeline does.
        OutputCase{"ClosedPipe",
                   [](Scene& s) {
                       ::mkfifo((s.scratch / "pipe.y4m").c_str(), 0644);
                       s.read_fifo("pipe.y4m", true);
                   },
                   {"--record", "pipe.y4m", "--timing-log", "times.txt"},
                   0,
                   141,
                   "pipe.y4m: fifo\n",
                   [](Scene& s, const Finished& run) {
                       EXPECT_EQ(s.readers[0]->text().rfind("YUV4MPEG2 W320 H200 ", 0), 0u);
                       EXPECT_EQ(run.err, "");
                   }},
        OutputCase{"ExistingFilesKeepTheirModes",
                   [](Scene& s) {
                       write_file(s.scratch / "hashes.txt", "old\n", 0640);
                       write_file(s.scratch / "shot.png", "old\n", 0604);
                   },
                   {"--frame-hashes", "hashes.txt", "--screenshot", "5:shot.png"},
                   0,
                   0,
                   "hashes.txt: file 0640\nshot.png: file 0604\n",
                   [](Scene& s, const Finished&) {
                       EXPECT_EQ(read_file(s.scratch / "hashes.txt"), WHOLE_SHOW_HASHES);
                       EXPECT_TRUE(read_png(s.scratch / "shot.png"));
                   }},
        // A show that fails makes nothing: the files that were there stay as they were.
        OutputCase{"FailedShowLeavesExistingFiles",
                   [](Scene& s) {
                       for (const char* name : {"hashes.txt", "times.txt", "show.y4m"}) {
                           write_file(s.scratch / name, "old\n");
                       }
                   },
                   {"--card", "no-vbe", "--frame-hashes", "hashes.txt", "--timing-log", "times.txt",
                    "--record", "show.y4m"},
                   0,
                   1,
                   "hashes.txt: file 0644\nshow.y4m: file 0644\ntimes.txt: file 0644\n",
                   [](Scene& s, const Finished& run) {
                       for (const char* name : {"hashes.txt", "times.txt", "show.y4m"}) {
                           EXPECT_EQ(read_file(s.scratch / name), "old\n") << name;
                       }
                       EXPECT_EQ(run.err, ""); // the show's own words only
                   }},
        OutputCase{"FailedShowLeavesTheFolderOfPicturesAsItWas",
                   [](Scene& s) { earlier_pictures(s.scratch / "frames", {"00000.png"}); },
                   {"--card", "no-vbe", "--png-dir", "frames", "--contact-sheet", "new/sheet.png"},
                   0,
                   1,
                   "frames: folder\nframes/00000.png: file 0644\n",
                   [](Scene& s, const Finished&) { expect_old(s, {"frames/00000.png"}); }},
        // A picture the show never reaches fails the run, and nothing is replaced.
        OutputCase{
            "ScanOutTheShowDoesNotReach",
            [](Scene& s) { write_file(s.scratch / "hashes.txt", "old\n"); },
            {"--key-at", "10", "--frame-hashes", "hashes.txt", "--screenshot", "100:late.png"},
            0,
            73,
            "hashes.txt: file 0644\n",
            [](Scene& s, const Finished& run) {
                EXPECT_EQ(read_file(s.scratch / "hashes.txt"), "old\n");
                EXPECT_NE(run.err.find("late.png not written"), std::string::npos);
            }},
        OutputCase{"RangeTheShowDoesNotReach",
                   nullptr,
                   {"--record", "show.y4m", "--record-range", "3000:"},
                   0,
                   73,
                   "",
                   nullptr},
        OutputCase{"NameOf250Bytes",
                   nullptr,
                   {"--frame-hashes", NAME_OF_250},
                   0,
                   0,
                   NAME_OF_250 + ": file 0644\n",
                   nullptr},
        OutputCase{"SamePathTwice",
                   nullptr,
                   {"--record", "a.y4m", "--frame-hashes", "a.y4m"},
                   0,
                   64,
                   "",
                   nullptr},
        OutputCase{"OneFileUnderTwoNames",
                   [](Scene& s) {
                       EXPECT_EQ(::symlink("sheet.png", (s.scratch / "link.png").c_str()), 0);
                   },
                   {"--contact-sheet", "sheet.png", "--screenshot", "5:./link.png"},
                   0,
                   64,
                   "link.png: link to sheet.png\n",
                   nullptr},
        OutputCase{"ScreenshotAmongTheFolderOfPictures",
                   nullptr,
                   {"--png-dir", "frames", "--screenshot", "5:frames/00005.png"},
                   0,
                   64,
                   "",
                   nullptr},
        // Ctrl+\: stopped at once, nothing written.
        OutputCase{"Quit",
                   [](Scene& s) { write_file(s.scratch / "show.y4m", "old\n"); },
                   {"--record", "show.y4m", "--timing-log", "times.txt"},
                   SIGQUIT,
                   131,
                   "show.y4m: file 0644\n",
                   [](Scene& s, const Finished& run) {
                       EXPECT_EQ(read_file(s.scratch / "show.y4m"), "old\n");
                       EXPECT_EQ(run.err, "");
                   }},
        // A folder of pictures that is not there is made, with a picture put in it too.
        OutputCase{"NewFolderOfPictures",
                   nullptr,
                   {"--key-at", "2", "--png-dir", "frames", "--screenshot", "5:frames/shot.png",
                    "--contact-sheet", "sheets/sheet.png"},
                   0,
                   0,
                   "frames: folder\nframes/00000.png: file 0644\nframes/00001.png: file 0644\n"
                   "frames/00002.png: file 0644\nframes/00003.png: file 0644\n"
                   "frames/00004.png: file 0644\nframes/00005.png: file 0644\n"
                   "frames/00006.png: file 0644\nframes/shot.png: file 0644\n"
                   "sheets: folder\nsheets/sheet.png: file 0644\n",
                   nullptr},
        // The pictures of an earlier, longer run go, and the user is told; nothing else goes.
        OutputCase{"FolderOfAnEarlierRun",
                   [](Scene& s) {
                       ::mkdir((s.scratch / "frames").c_str(), 0755);
                       for (const char* name : {"00000.png", "00007.png", "02720.png", "notes"}) {
                           write_file(s.scratch / (std::string("frames/") + name), "old\n");
                       }
                   },
                   {"--key-at", "2", "--png-dir", "frames"},
                   0,
                   0,
                   "frames: folder\nframes/00000.png: file 0644\nframes/00001.png: file 0644\n"
                   "frames/00002.png: file 0644\nframes/00003.png: file 0644\n"
                   "frames/00004.png: file 0644\nframes/00005.png: file 0644\n"
                   "frames/00006.png: file 0644\nframes/notes: file 0644\n",
                   [](Scene& s, const Finished& run) {
                       EXPECT_EQ(read_file(s.scratch / "frames/notes"), "old\n");
                       EXPECT_NE(run.err.find("3 pictures"), std::string::npos) << run.err;
                   }},
        // What a run wrote goes, and only that: regular files named exactly as the pictures of
        // a show's scan-outs are, not a link so named, nor a date, nor a number out of range.
        OutputCase{"OnlyWhatARunWroteIsCleared",
                   [](Scene& s) {
                       earlier_pictures(s.scratch / "frames",
                                        {"00000.png", "00007.png", "02720.png", "02721.png",
                                         "000003.png", "1234567.png", "20240101.png", "notes"});
                       EXPECT_EQ(::symlink("notes", (s.scratch / "frames/00008.png").c_str()), 0);
                   },
                   {"--key-at", "2", "--png-dir", "frames"},
                   0,
                   0,
                   "frames: folder\nframes/00000.png: file 0644\nframes/000003.png: file 0644\n"
                   "frames/00001.png: file 0644\nframes/00002.png: file 0644\n"
                   "frames/00003.png: file 0644\nframes/00004.png: file 0644\n"
                   "frames/00005.png: file 0644\nframes/00006.png: file 0644\n"
                   "frames/00008.png: link to notes\nframes/02721.png: file 0644\n"
                   "frames/1234567.png: file 0644\nframes/20240101.png: file 0644\n"
                   "frames/notes: file 0644\n",
                   [](Scene& s, const Finished& run) {
                       expect_old(s, {"frames/000003.png", "frames/02721.png", "frames/1234567.png",
                                      "frames/20240101.png", "frames/notes"});
                       EXPECT_NE(run.err.find("3 pictures"), std::string::npos) << run.err;
                   }},
        // A name that cannot be replaced is found out before the show: nothing changes.
        OutputCase{"FolderUnderAPicturesName",
                   [](Scene& s) {
                       earlier_pictures(s.scratch / "frames", {"00000.png"});
                       ::mkdir((s.scratch / "frames/00005.png").c_str(), 0755);
                       write_file(s.scratch / "times.txt", "old\n");
                   },
                   {"--key-at", "10", "--timing-log", "times.txt", "--png-dir", "frames"},
                   0,
                   73,
                   "frames: folder\nframes/00000.png: file 0644\nframes/00005.png: folder\n"
                   "times.txt: file 0644\n",
                   [](Scene& s, const Finished& run) {
                       expect_old(s, {"frames/00000.png", "times.txt"});
                       EXPECT_NE(run.err.find("frames/00005.png"), std::string::npos) << run.err;
                   }},
        // One that only fails at the end: every file already renamed is put back. (A thousand
        // retraces of pictures leave the folder seconds to appear in.)
        OutputCase{
            "FolderUnderAPicturesNameMadeDuringTheRun",
            [](Scene& s) {
                earlier_pictures(s.scratch / "frames", {"00000.png", "00009.png"});
                write_file(s.scratch / "times.txt", "old\n");
                write_file(s.scratch / "shot.png", "old\n");
            },
            {"--key-at", "1000", "--timing-log", "times.txt", "--screenshot", "5:shot.png",
             "--png-dir", "frames"},
            0,
            74,
            "frames: folder\nframes/00000.png: file 0644\nframes/00005.png: folder\n"
            "frames/00009.png: file 0644\nshot.png: file 0644\ntimes.txt: file 0644\n",
            [](Scene& s, const Finished& run) {
                expect_old(s, {"frames/00000.png", "frames/00009.png", "times.txt", "shot.png"});
                EXPECT_NE(run.err.find("frames/00005.png"), std::string::npos) << run.err;
            },
            [](Scene& s) {
                // Once the pictures' own work folder is there, the folder's first look is over:
                // another output's temporary may come before it.
                ASSERT_TRUE(eventually(20, [&] {
                    return left_behind(s.scratch).find("frames/.partial-") != std::string::npos;
                }));
                ::mkdir((s.scratch / "frames/00005.png").c_str(), 0755);
            }},
        // Ctrl+\ once and again, or many times: stopped at once, every temporary gone.
        OutputCase{"QuitOnceAndAgain", files_of_an_earlier_run, EVERY_KIND_OF_OUTPUT, SIGQUIT, 131,
                   EARLIER_RUNS_FILES,
                   [](Scene& s, const Finished&) {
                       expect_old(s, {"frames/00000.png", "show.gif", "hashes.txt"});
                   },
                   pictures_waiting, OutputCase::Quits::again_while_cleaning_up},
        OutputCase{"QuitAgainAndAgain", files_of_an_earlier_run, EVERY_KIND_OF_OUTPUT, SIGQUIT, 131,
                   EARLIER_RUNS_FILES,
                   [](Scene& s, const Finished&) {
                       expect_old(s, {"frames/00000.png", "show.gif", "hashes.txt"});
                   },
                   nullptr, OutputCase::Quits::again_and_again}),
    [](const auto& info) { return std::string(info.param.name); });

struct OthersFile {
    const char* name;
    std::vector<std::string> arguments;
    const char* theirs; // root's file, in a sticky folder open to all
};

void PrintTo(const OthersFile& others, std::ostream* out) {
    *out << others.name;
}

class AnotherUsersFile : public testing::TestWithParam<OthersFile> {};

// A file that cannot be replaced at the end is found out before the show, for every output
// (here: a file of root's in a sticky folder, for a run of nobody's).
TEST_P(AnotherUsersFile, InAStickyFolderIsRefusedBeforeTheShow) {
    if (::geteuid() != 0 || !have_program("setpriv")) {
        GTEST_SKIP() << "needs root and setpriv, to run as another user";
    }
    ScratchDirectory scratch;
    ::chmod(scratch.path().c_str(), 01777);
    const std::string theirs = GetParam().theirs;
    if (theirs.find('/') != std::string::npos) {
        ::mkdir((scratch / folder_of_test(theirs)).c_str(), 01777);
    }
    write_file(scratch / theirs, "old\n");
    std::string command = "cd '" + scratch.path() +
                          "' && setpriv --reuid=65534 --regid=65534 --clear-groups " +
                          TRAILS_EXECUTABLE + " --headless --key-at 10 --timing-log times.txt";
    for (const std::string& argument : GetParam().arguments) {
        command += " '" + argument + "'";
    }
    const int status = run_shell(command + " 2>err.txt");
    EXPECT_EQ(status, 73) << read_file(scratch / "err.txt");
    EXPECT_NE(read_file(scratch / "err.txt").find(theirs + ": cannot be replaced"),
              std::string::npos)
        << read_file(scratch / "err.txt");
    EXPECT_EQ(read_file(scratch / theirs), "old\n");
    EXPECT_FALSE(file_exists(scratch / "times.txt"));
}

INSTANTIATE_TEST_SUITE_P(
    OutputFiles, AnotherUsersFile,
    testing::Values(OthersFile{"HashLog", {"--frame-hashes", "hashes.txt"}, "hashes.txt"},
                    OthersFile{"Screenshot", {"--screenshot", "5:shot.png"}, "shot.png"},
                    OthersFile{"PictureInAFolder", {"--png-dir", "frames"}, "frames/00003.png"}),
    [](const auto& info) { return std::string(info.param.name); });
} // namespace
