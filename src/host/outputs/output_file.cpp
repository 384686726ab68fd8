#include "host/outputs/output_file.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "host/console/signals.h"
#include "host/core/exit_status.h"
#include "host/core/host_error.h"
#include "host/outputs/all_or_none.h"
#include "host/outputs/reader_write.h"

namespace {
// The umask can only be read by setting it: done once, as the program starts and before any
// thread does, since a thread (or a child it starts) would make its files with the mask cleared.
const mode_t process_umask = [] {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}();

mode_t new_file_mode() {
    return 0644 & ~process_umask;
}

// What the sticky bit of a folder allows: only the file's owner, the folder's and root may
// replace a file there. Checked now, as the rename that would fail comes at the very end.
void check_replaceable(const std::string& shown, const OutputTarget& target) {
    if (target.kind != OutputTarget::Kind::regular || ::geteuid() == 0 ||
        target.owner == ::geteuid()) {
        return;
    }
    struct stat folder {};
    if (::stat(folder_of(target.path).c_str(), &folder) == 0 && (folder.st_mode & S_ISVTX) != 0 &&
        folder.st_uid != ::geteuid()) {
        throw HostError{EXIT_CANNOT_CREATE,
                        shown + ": cannot be replaced: another user's file in a sticky folder"};
    }
}

void pause_briefly() {
    const timespec twenty_ms{0, 20'000'000};
    nanosleep(&twenty_ms, nullptr);
}
} // namespace

OutputFile::OutputFile(std::string path, Writer writer)
    : path_(std::move(path)), target_(find_output_target(path_)) {
    check_replaceable(path_, target_);
    if (in_place()) {
        open_in_place();
    } else {
        create_temporary();
    }
    if (writer == Writer::this_process) {
        if (in_place()) {
            // Our own open of it: no one else's writes become non-blocking.
            ::fcntl(descriptor_, F_SETFL, ::fcntl(descriptor_, F_GETFL) | O_NONBLOCK);
        }
        stream_ = ::fdopen(descriptor_, "wb");
        if (stream_ == nullptr) {
            fail(EXIT_CANNOT_CREATE, errno);
        }
    } else if (!in_place()) {
        // The other process opens it by its name.
        ::close(std::exchange(descriptor_, -1));
    }
}

void OutputFile::create_temporary() {
    std::string pattern = temporary_beside(target_.path, ".partial-");
    {
        const AtOnceHeld held; // made and registered in one step
        const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
        if (fd < 0) {
            fail(EXIT_CANNOT_CREATE, errno);
        }
        temporary_ = Stray(Stray::Kind::file, pattern);
        descriptor_ = fd;
    }
    temporary_path_ = pattern;
    const int fd = descriptor_;
    if (target_.kind != OutputTarget::Kind::regular) {
        ::fchmod(fd, new_file_mode());
        return;
    }
    // The file that replaces another is that file to whoever uses it: its owner (where we may
    // give it) and its mode, set last since a change of owner clears set-user-ID bits.
    struct stat made {};
    if (::fstat(fd, &made) == 0 && (made.st_uid != target_.owner || made.st_gid != target_.group)) {
        const int refused = ::fchown(fd, target_.owner, target_.group);
        static_cast<void>(refused);
    }
    ::fchmod(fd, target_.mode);
}

void OutputFile::open_in_place() {
    struct stat info {};
    const bool fifo = ::stat(path_.c_str(), &info) == 0 && S_ISFIFO(info.st_mode);
    for (;;) {
        // A FIFO is opened without blocking, so that the wait for its reader can be interrupted.
        const int fd = ::open(path_.c_str(),
                              O_WRONLY | O_TRUNC | O_NOCTTY | O_CLOEXEC | (fifo ? O_NONBLOCK : 0));
        if (fd >= 0) {
            if (fifo) {
                ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
            }
            descriptor_ = fd;
            return;
        }
        if (fifo && errno == ENXIO) {
            stop_if_asked();
            if (interrupts_received() > 0) {
                throw HostError{EXIT_INTERRUPTED, {}};
            }
            pause_briefly();
            continue;
        }
        if (errno != EINTR) {
            fail(EXIT_CANNOT_CREATE, errno);
        }
    }
}

OutputFile::~OutputFile() {
    abandon();
}

bool OutputFile::reader_gone() const {
    if (!in_place() || descriptor_ < 0) {
        return false;
    }
    pollfd state{descriptor_, POLLOUT, 0};
    return ::poll(&state, 1, 0) == 1 && (state.revents & POLLERR) != 0;
}

void OutputFile::write(const void* data, size_t bytes) {
    if (stream_ == nullptr) {
        throw HostError{EXIT_WRITE_FAILED, path_ + ": written after it was closed"};
    }
    if (in_place()) {
        // Past stdio, which would block in the write for as long as the reader takes nothing.
        if (const int error = write_to_reader(descriptor_, data, bytes, path_); error != 0) {
            fail(EXIT_WRITE_FAILED, error);
        }
        return;
    }
    if (std::fwrite(data, 1, bytes, stream_) != bytes) {
        fail(EXIT_WRITE_FAILED, errno);
    }
}

void OutputFile::finish() {
    if (finished_) {
        return;
    }
    finished_ = true;
    if (stream_ == nullptr) {
        if (descriptor_ >= 0) {
            ::close(std::exchange(descriptor_, -1));
        }
        return;
    }
    const bool flushed = std::fflush(stream_) == 0;
    const int flush_error = errno;
    const bool clean = !std::ferror(stream_);
    const bool closed = std::fclose(std::exchange(stream_, nullptr)) == 0;
    const int close_error = errno;
    descriptor_ = -1;
    if (!flushed) {
        fail(EXIT_WRITE_FAILED, flush_error);
    }
    if (!clean) {
        fail(EXIT_WRITE_FAILED, 0);
    }
    if (!closed) {
        fail(EXIT_WRITE_FAILED, close_error);
    }
}

void OutputFile::commit() {
    finish();
    if (!temporary_.empty()) {
        if (std::rename(temporary_path_.c_str(), target_.path.c_str()) != 0) {
            fail(EXIT_WRITE_FAILED, errno);
        }
        temporary_.release();
        temporary_path_.clear();
    }
}

void OutputFile::stage(AllOrNone& all) {
    finish();
    if (!temporary_.empty()) {
        all.rename(temporary_path_, target_.path, path_);
        all.take(std::move(temporary_));
        temporary_path_.clear();
    }
}

void OutputFile::abandon() {
    if (stream_ != nullptr) {
        std::fclose(std::exchange(stream_, nullptr));
        descriptor_ = -1;
    }
    if (descriptor_ >= 0) {
        ::close(std::exchange(descriptor_, -1));
    }
    temporary_.remove();
    temporary_path_.clear();
    finished_ = true;
}

void OutputFile::fail(int status, int error) {
    abandon();
    if (error == EPIPE) {
        // The reader has all it wanted: the run ends as quietly as a shell pipeline's writer.
        throw HostError{EXIT_BROKEN_PIPE, {}};
    }
    throw HostError{status, path_ + ": " + (error != 0 ? std::strerror(error) : "write error")};
}
