/*
 * Writes through a stdio stream to a temporary file and renames it on commit, or writes straight
 * to a path that exists and is not a regular file. An empty `temporary_` marks the direct case,
 * and a null `stream_` means closed here. Failures go through `fail`, which cleans up before it
 * throws; the constructor depends on that, as no destructor runs when it throws.
 */
#include "host/output_file.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "host/exit_status.h"
#include "host/host_error.h"

OutputFile::OutputFile(std::string path, Writer writer) : path_(std::move(path)) {
    struct stat info {};
    const bool exists = ::stat(path_.c_str(), &info) == 0;
    if (exists && S_ISDIR(info.st_mode)) {
        throw HostError{EXIT_CANNOT_CREATE, path_ + ": is a directory"};
    }
    if (exists && !S_ISREG(info.st_mode)) {
        stream_ = std::fopen(path_.c_str(), "wbe");
        if (stream_ == nullptr) {
            fail(EXIT_CANNOT_CREATE, std::strerror(errno));
        }
    } else {
        // Keeping the temporary file in the same folder lets `rename` work, since it cannot cross
        // file systems.
        std::string pattern = path_ + ".partial-XXXXXX";
        const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
        if (fd < 0) {
            fail(EXIT_CANNOT_CREATE, std::strerror(errno));
        }
        ::fchmod(
            fd, 0644 & ~[] {
                // The mask can be read only by setting it, so it is put back at once. mkostemp
                // creates the file as 0600; a mask of 027 makes it 0640.
                const mode_t mask = ::umask(0);
                ::umask(mask);
                return mask;
            }());
        temporary_ = pattern;
        stream_ = ::fdopen(fd, "wb");
        if (stream_ == nullptr) {
            // Saved because `close` may change errno.
            const int error = errno;
            ::close(fd);
            fail(EXIT_CANNOT_CREATE, std::strerror(error));
        }
    }
    // The other process opens write_path() itself, so only the name is kept.
    if (writer == Writer::other_process && std::fclose(std::exchange(stream_, nullptr)) != 0) {
        fail(EXIT_CANNOT_CREATE, std::strerror(errno));
    }
}

OutputFile::~OutputFile() {
    abandon();
}

void OutputFile::write(const void* data, size_t bytes) {
    if (stream_ == nullptr) {
        fail(EXIT_WRITE_FAILED, "written after it was closed");
    }
    if (std::fwrite(data, 1, bytes, stream_) != bytes) {
        fail(EXIT_WRITE_FAILED, std::strerror(errno));
    }
}

void OutputFile::commit() {
    if (stream_ != nullptr) {
        // Each errno is saved before the next call can overwrite it, and the stream is closed
        // whatever the flush gave.
        const bool flushed = std::fflush(stream_) == 0;
        const int flush_error = errno;
        const bool clean = !std::ferror(stream_);
        const bool closed = std::fclose(std::exchange(stream_, nullptr)) == 0;
        const int close_error = errno;
        if (!flushed) {
            fail(EXIT_WRITE_FAILED, std::strerror(flush_error));
        }
        if (!clean) {
            fail(EXIT_WRITE_FAILED, "write error");
        }
        if (!closed) {
            fail(EXIT_WRITE_FAILED, std::strerror(close_error));
        }
    }
    if (!temporary_.empty()) {
        if (std::rename(temporary_.c_str(), path_.c_str()) != 0) {
            fail(EXIT_WRITE_FAILED, std::strerror(errno));
        }
        temporary_.clear();
    }
}

void OutputFile::abandon() {
    if (stream_ != nullptr) {
        std::fclose(std::exchange(stream_, nullptr));
    }
    if (!temporary_.empty()) {
        ::unlink(temporary_.c_str());
        temporary_.clear();
    }
}

void OutputFile::fail(int status, const std::string& reason) {
    abandon();
    throw HostError{status, path_ + ": " + reason};
}
