#include "host/outputs/output_file.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <utility>

#include "host/console/signals.h"
#include "host/core/exit_status.h"
#include "host/core/host_error.h"
#include "host/outputs/all_or_none.h"
#include "host/outputs/file_system.h"
#include "host/outputs/reader_write.h"
#include "host/outputs/standard_output.h"

namespace {
// What the sticky bit of a folder allows: only the file's owner, the folder's and root may
// replace a file there. Checked now, as the rename that would fail comes at the very end.
void check_replaceable(const std::string& shown, const OutputTarget& target) {
    if (target.kind == OutputTarget::Kind::regular &&
        sticky_folder_forbids(folder_of(target.path), target.owner)) {
        throw HostError{EXIT_CANNOT_CREATE,
                        shown + ": cannot be replaced: another user's file in a sticky folder"};
    }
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
            set_non_blocking(descriptor_);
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

OutputFile::~OutputFile() {
    abandon();
}

void OutputFile::create_temporary() {
    std::string pattern = temporary_beside(target_.path, ".partial-");
    {
        const AtOnceHeld held; // made and registered in one step
        const int fd = make_temporary_file(pattern);
        if (fd < 0) {
            const int error = errno;
            throw HostError{EXIT_CANNOT_CREATE,
                            path_ + ": " + why_cannot_make(target_.path, error)};
        }
        temporary_ = Stray(Stray::Kind::file, pattern);
        descriptor_ = fd;
    }
    temporary_path_ = pattern;
    give_temporary_the_targets_mode();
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
        if (!rename_replacing(temporary_path_, target_.path)) {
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
    throw HostError{status,
                    shown_name(path_) + ": " + (error != 0 ? std::strerror(error) : "write error")};
}
