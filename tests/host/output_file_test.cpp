// An output file made while other threads run (the hash log's workers, an encoder's feeder, a
// child being started) must leave the process's umask alone: a file or a child made in the
// moment it is cleared would be open to everyone.
#include <gtest/gtest.h>

#include <atomic>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "host/outputs/output_file.h"
#include "trails_process.h"

namespace {
std::atomic<int> umask_calls{0};
} // namespace

// Every umask of this test program goes through here, the host's own included.
extern "C" mode_t umask(mode_t mask) {
    umask_calls.fetch_add(1);
    return static_cast<mode_t>(::syscall(SYS_umask, mask));
}

namespace {
TEST(OutputFile, NewFilesTakeTheUmaskWithoutSettingIt) {
    ScratchDirectory scratch;
    const int calls_before = umask_calls.load();
    for (const char* name : {"a.txt", "b.txt"}) {
        OutputFile file(scratch / name);
        file.write("x\n", 2);
        file.commit();
    }
    EXPECT_EQ(umask_calls.load(), calls_before);
    // What the program found as it started, read back without a change.
    const mode_t mask = static_cast<mode_t>(::syscall(SYS_umask, 022));
    ::syscall(SYS_umask, mask);
    struct stat info {};
    ASSERT_EQ(::stat((scratch / "a.txt").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0644 & ~mask);
}
} // namespace
